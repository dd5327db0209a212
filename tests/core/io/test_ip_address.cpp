/*************************************************************************/
/*  test_ip_address.cpp                                                  */
/*************************************************************************/
#include "core/io/ip_address.h"

#include "core/io/ip.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include "core/array.h"
#include "core/safe_refcount.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

	// This class's factory, or none, in place of the platform's while it
	// lives; the platform's is back afterwards.
	class Installed {
		IP *(*platform)();

	public:
		explicit Installed(bool p_fake) :
				platform(_create) { _create = p_fake ? &_make : nullptr; }
		~Installed() { _create = platform; }
	};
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

// Dotted text is read strictly: anything but four decimal octets in 0..255
// is reported and gives 0.0.0.0 (parse says false and leaves its address),
// never an address made of what is left after a wrap or a stray character.
TEST(IP_Address, FromText) {
	struct Row {
		const char *text;
		const char *octets;
	} rows[] = {
		{ "192.168.0.1", "192 168 0 1" },
		{ "10.0.0.255", "10 0 0 255" },
		{ "0.0.0.0", "0 0 0 0" },
		{ "010.0.0.1", nullptr }, // 8.0.0.1 to the C library, 10.0.0.1 to a decimal reader
		{ "1.2.3.00", nullptr },
		{ "1.2.3.300", nullptr }, // not wrapped to 1.2.3.44
		{ "256.0.0.1", nullptr },
		{ "4294967297.0.0.1", nullptr }, // not wrapped to 1.0.0.1
		{ "1.2.3.00000000000000000000256", nullptr },
		{ "1.2.3.abc", nullptr }, // not 1.2.3.0
		{ "1.2.3.4a", nullptr },
		{ "0x7f.0.0.1", nullptr }, // not 7.0.0.1
		{ "1.2.-1.4", nullptr },
		{ "1.2.+3.4", nullptr },
		{ "1.2. 3.4", nullptr },
		{ "1..2.3", nullptr },
		{ "1.2.3.", nullptr },
		{ "1.2.3", nullptr },
		{ "1.2.3.4.5", nullptr },
		{ "", nullptr },
		{ "localhost", nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		IP_Address ip = IP_Address(String(r.text));
		EXPECT_EQ(octets(ip), r.octets ? r.octets : "0 0 0 0");
		EXPECT_EQ(cap.errors(), r.octets ? Errors() : Errors{ "Method/Function Failed." });
		IP_Address parsed(9, 9, 9, 9);
		EXPECT_EQ(IP_Address::parse(r.text, &parsed), r.octets != nullptr);
		EXPECT_EQ(octets(parsed), r.octets ? r.octets : "9 9 9 9");
		EXPECT_EQ(cap.errors().size(), r.octets ? 0u : 1u);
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
		FakeResolver::Installed installed(fake);
		OutputCapture cap;
		EXPECT_EQ(IP::create(), nullptr);
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' singleton ' is true. returned: __null" });
		EXPECT_EQ(IP::get_singleton(), ip);
	}
}

namespace {

// A resolver made beside the real one, answering from a table and counting
// the look-ups that reach it. It hands the singleton back when it goes.
class CountingResolver : public IP {
	OBJ_TYPE(CountingResolver, IP);

	IP *previous;

protected:
	IP_Address _resolve_hostname(const String &p_hostname) override {
		lookups++;
		if (probe_global_lock) {
			// Another thread that needs the global lock must get it while a
			// name is being looked up.
			std::atomic<bool> got(false);
			std::thread other([&got]() {
				_GlobalLock lock;
				got = true;
			});
			for (int i = 0; i < 200 && !got; i++)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			lock_was_free = got;
			lock_probe = std::move(other); // joined once the look-up returns
		}
		return p_hostname == "known.test" ? IP_Address(10, 1, 2, 3) : IP_Address();
	}

public:
	int lookups = 0;
	bool probe_global_lock = false;
	bool lock_was_free = false;
	std::thread lock_probe;

	void get_local_addresses(List<IP_Address> *) const override {}

	CountingResolver() :
			previous(nullptr) {}
	void set_previous(IP *p_previous) { previous = p_previous; }
	~CountingResolver() {
		if (lock_probe.joinable())
			lock_probe.join();
		singleton = previous;
	}
};

CountingResolver *make_counting_resolver() {
	IP *real = IP::get_singleton();
	CountingResolver *r = memnew(CountingResolver);
	r->set_previous(real);
	return r;
}

} // namespace

TEST(IP, QueuedLookupsShareTheCache) {
	CountingResolver *r = make_counting_resolver();
	OutputCapture cap;
	int a = r->resolve_hostname_queue_item("known.test");
	int b = r->resolve_hostname_queue_item("known.test");
	EXPECT_EQ(a, 0);
	EXPECT_EQ(b, 1);
	for (int id : { a, b }) {
		EXPECT_EQ(r->get_resolve_item_status(id), IP::RESOLVER_STATUS_DONE);
		EXPECT_EQ(str(r->get_resolve_item_address(id)), "10.1.2.3");
	}
	EXPECT_EQ(r->lookups, 1);

	int c = r->resolve_hostname_queue_item("unknown.test");
	EXPECT_EQ(r->get_resolve_item_status(c), IP::RESOLVER_STATUS_ERROR);
	EXPECT_EQ(str(r->get_resolve_item_address(c)), "0.0.0.0");
	r->erase_resolve_item(a);
	EXPECT_EQ(r->resolve_hostname_queue_item("known.test"), a); // lowest free id again
	EXPECT_EQ(cap.errors(), Errors{ "Condition ' resolver->queue[p_id].status!=IP::RESOLVER_STATUS_DONE ' is true. returned: IP_Address()" });
	memdelete(r);
	EXPECT_EQ(str(IP::get_singleton()->get_type()), "IP_Unix");
}

TEST(IP, QueueLimitsAndBadIds) {
	CountingResolver *r = make_counting_resolver();
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++)
		ASSERT_EQ(r->resolve_hostname_queue_item("known.test"), i);
	OutputCapture cap;
	EXPECT_EQ(r->resolve_hostname_queue_item("known.test"), IP::RESOLVER_INVALID_ID);
	EXPECT_EQ(r->get_resolve_item_status(32), IP::RESOLVER_STATUS_NONE);
	EXPECT_EQ(r->get_resolve_item_status(-1), IP::RESOLVER_STATUS_NONE);
	const std::string index_msg = "Index p_id out of size (IP::RESOLVER_MAX_QUERIES).";
	EXPECT_EQ(cap.errors(), (Errors{ "Out of resolver queries", index_msg, index_msg }));
	memdelete(r);
}

// A failed look-up is answered from the cache only for a while; then the
// name is asked for again. Answers that succeeded stay.
TEST(IP, FailedLookupsExpire) {
	CountingResolver *r = make_counting_resolver();
	OutputCapture cap;
	EXPECT_EQ(r->resolve_hostname("unknown.test").host, 0u);
	EXPECT_EQ(r->resolve_hostname("unknown.test").host, 0u);
	r->resolve_hostname("known.test");
	EXPECT_EQ(r->lookups, 2);
	std::this_thread::sleep_for(std::chrono::milliseconds(IP::FAILED_LOOKUP_RETRY_MSEC + 100));
	EXPECT_EQ(r->resolve_hostname("unknown.test").host, 0u);
	EXPECT_EQ(str(r->resolve_hostname("known.test")), "10.1.2.3");
	EXPECT_EQ(r->lookups, 3);
	memdelete(r);
}

TEST(IP, LookupDoesNotHoldTheGlobalLock) {
	CountingResolver *r = make_counting_resolver();
	r->probe_global_lock = true;
	r->resolve_hostname_queue_item("known.test");
	EXPECT_TRUE(r->lock_was_free);
	memdelete(r);
}

TEST(IP_Unix, ResolvesAddressTextAndLocalHost) {
	IP *ip = IP::get_singleton();
	EXPECT_EQ(str(ip->resolve_hostname("127.0.0.1")), "127.0.0.1");
	EXPECT_EQ(str(ip->resolve_hostname("localhost")), "127.0.0.1");
	Array local = ip->_get_local_addresses();
	bool has_loopback = false;
	for (int i = 0; i < local.size(); i++)
		has_loopback = has_loopback || String(local[i]) == "127.0.0.1";
	EXPECT_TRUE(has_loopback);
}
