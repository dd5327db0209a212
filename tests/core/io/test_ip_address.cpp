/*************************************************************************/
/*  test_ip_address.cpp                                                  */
/*************************************************************************/
#include "core/io/ip_address.h"

#include "core/io/ip.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> Errors;

using varlo_test::str;

std::string octets(const IP_Address &p_ip) {
	return std::to_string(p_ip.field[0]) + " " + std::to_string(p_ip.field[1]) + " " + std::to_string(p_ip.field[2]) + " " + std::to_string(p_ip.field[3]);
}

// A resolver "installed by the platform".
class FakeResolver : public IP {
	OBJ_TYPE(FakeResolver, IP);

	static IP *_make() { return memnew(FakeResolver); }

protected:
	IP_Address _resolve_hostname(const String &) override { return IP_Address(); }

public:
	void get_local_addresses(List<IP_Address> *) const override {}

	static void install(bool p_on) { _create = p_on ? &_make : nullptr; }
};

} // namespace

TEST(IP_Address, DefaultIsZero) {
	IP_Address ip;
	EXPECT_EQ(ip.host, 0u);
	EXPECT_EQ(str(ip), "0.0.0.0");
}

TEST(IP_Address, OctetsInOrderAndTruncated) {
	int big = 300; // a run-time value: the octet keeps its low 8 bits
	IP_Address ip(192, 168, 0, big);
	EXPECT_EQ(octets(ip), "192 168 0 44");
	EXPECT_EQ(str(ip), "192.168.0.44");
	EXPECT_EQ(str(IP_Address(255, 255, 255, 255)), "255.255.255.255");
}

TEST(IP_Address, FromText) {
	struct Row {
		const char *text;
		const char *octets;
		bool reported;
	} rows[] = {
		{ "192.168.0.1", "192 168 0 1", false },
		{ "10.0.0.255", "10 0 0 255", false },
		{ "1.2.3.300", "0 0 0 0", true }, // refused, not wrapped to 1.2.3.44
		{ "256.0.0.1", "0 0 0 0", true },
		{ "1.2.-1.4", "0 0 0 0", true },
		{ "1..2.3", "1 0 2 3", false }, // an empty part reads as 0
		{ "1.2.3", "0 0 0 0", true },
		{ "1.2.3.4.5", "0 0 0 0", true },
		{ "", "0 0 0 0", true },
		{ "localhost", "0 0 0 0", true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		IP_Address ip = IP_Address(String(r.text));
		EXPECT_EQ(octets(ip), r.octets);
		EXPECT_EQ(cap.errors(), r.reported ? Errors{ "Method/Function Failed." } : Errors());
	}
}

// The platform's core initialization installed its resolver and start-up
// made the one instance: no second one is made, whatever the factory.
TEST(IP, CreateMakesOneResolver) {
	IP *ip = IP::get_singleton();
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(str(ip->get_type()), "IP_Unix");
	for (bool fake : { false, true }) {
		SCOPED_TRACE(fake);
		FakeResolver::install(fake);
		OutputCapture cap;
		EXPECT_EQ(IP::create(), nullptr);
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' singleton ' is true. returned: __null" });
		EXPECT_EQ(IP::get_singleton(), ip);
	}
}
