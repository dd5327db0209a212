/*************************************************************************/
/*  test_core_bind_marshalls.cpp                                         */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string S(const String &p_s) {
	return p_s.utf8().get_data();
}

TEST(CoreBindMarshalls, Base64MatchesTheRfcVectorsBothWays) {
	struct Case {
		const char *bytes;
		const char *text;
	};
	const Case cases[] = {
		{ "", "" },
		{ "f", "Zg==" },
		{ "fo", "Zm8=" },
		{ "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" },
		{ "fooba", "Zm9vYmE=" },
		{ "foobar", "Zm9vYmFy" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		int n = (int)strlen(c.bytes);
		EXPECT_EQ(S(_Marshalls::base64_encode((const uint8_t *)c.bytes, n)), c.text);
		Vector<uint8_t> bytes;
		ASSERT_EQ(_Marshalls::base64_decode(String(c.text), bytes), n);
		ASSERT_EQ(bytes.size(), n);
		EXPECT_EQ(std::string((const char *)bytes.ptr(), n), c.bytes);
	}
}

TEST(CoreBindMarshalls, Base64RoundTripsEveryByteValue) {
	std::vector<uint8_t> all;
	for (int i = 0; i < 256; i++) {
		all.push_back((uint8_t)(255 - i));
	}
	for (int len = 250; len <= 256; len++) {
		SCOPED_TRACE(len);
		String text = _Marshalls::base64_encode(all.data(), len);
		EXPECT_EQ(text.length() % 4, 0);
		for (int i = 0; i < text.length(); i++) {
			CharType c = text[i];
			ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=');
		}
		Vector<uint8_t> back;
		ASSERT_EQ(_Marshalls::base64_decode(text, back), len);
		for (int i = 0; i < len; i++) {
			ASSERT_EQ(back[i], all[i]) << i;
		}
	}
	EXPECT_EQ(S(_Marshalls::base64_encode(all.data(), 3)), "//79");
}

TEST(CoreBindMarshalls, Base64RejectsBadText) {
	const char *bad[] = { "Zg=", "Zm9vY", "Zm 9", "Zm\n9", "Zm9v\nYmFy", "Zg==Zg==", "Z===", "====", "=Zm9", "Zm=v", "Zm9*" };
	for (const char *t : bad) {
		SCOPED_TRACE(t);
		Vector<uint8_t> bytes;
		bytes.push_back(7);
		EXPECT_EQ(_Marshalls::base64_decode(String(t), bytes), -1);
		EXPECT_EQ(bytes.size(), 0);
	}
	Vector<uint8_t> bytes;
	String wide = String("Zm9") + String::chr(0x100 + 'v'); // no byte-wise wrap
	EXPECT_EQ(_Marshalls::base64_decode(wide, bytes), -1);

	varlo_test::OutputCapture out;
	EXPECT_EQ(S(_Marshalls::base64_encode(nullptr, 3)), "");
	EXPECT_EQ(S(_Marshalls::base64_encode((const uint8_t *)"a", -1)), "");
	EXPECT_EQ(out.errors().size(), 2u);
}

} // namespace
