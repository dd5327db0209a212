/*************************************************************************/
/*  test_io_report_texts.cpp                                             */
/*************************************************************************/
// The fixed texts of the network classes' refusals, each compared as the
// whole line the report prints: the check is quoted as it is written, so a
// change of spacing inside a check's parentheses fails here.

#include "core/io/http_client.h"
#include "core/io/ip.h"
#include "core/io/packet_peer.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(IoReportTexts, RefusalsPrintTheirFixedLines) {
	Ref<HTTPClient> http = memnew(HTTPClient);
	Ref<PacketPeerStream> stream = memnew(PacketPeerStream);
	IP *ip = IP::get_singleton();
	ASSERT_NE(ip, nullptr);
	varlo_test::expect_report_lines({
			{ "body before a response", [&] { EXPECT_EQ(http->read_response_body_chunk().size(), 0); }, { "ERROR: read_response_body_chunk: Condition ' status !=STATUS_BODY ' is true. returned: ByteArray()" } },
			{ "request while not connected", [&] { EXPECT_EQ(http->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER); }, { "ERROR: request: Condition ' status!=STATUS_CONNECTED ' is true. returned: ERR_INVALID_PARAMETER" } },
			{ "chunk size below 256", [&] { http->set_read_chunk_size(100); }, { "ERROR: set_read_chunk_size: Condition ' p_size<256 || p_size>(1<<24) ' is true." } },
			{ "status of an unused query", [&] { EXPECT_EQ(ip->get_resolve_item_status(5), IP::RESOLVER_STATUS_NONE); }, { "ERROR: get_resolve_item_status: Condition ' resolver->queue[p_id].status==IP::RESOLVER_STATUS_NONE ' is true. returned: IP::RESOLVER_STATUS_NONE" } },
			{ "address of an unused query", [&] { ip->get_resolve_item_address(5); }, { "ERROR: get_resolve_item_address: Condition ' resolver->queue[p_id].status!=IP::RESOLVER_STATUS_DONE ' is true. returned: IP_Address()" } },
			{ "packet without a stream", [&] { EXPECT_EQ(stream->put_var(1), ERR_UNCONFIGURED); }, { "ERROR: put_packet: Condition ' peer.is_null() ' is true. returned: ERR_UNCONFIGURED" } },
	});
}

} // namespace
