/*************************************************************************/
/*  bench_core_io_net.cpp                                                */
/*************************************************************************/
// Loopback throughput of the engine's network layers beside the plain
// system calls they wrap.
//
// TCP: 64 MiB sent from a second thread in 64 KiB blocks and received in
// 64 KiB blocks, once through StreamPeerTCP (the engine's server, the
// accepted peer and a client) and once through bare POSIX sockets.
//
// HTTP: a 100 MiB body with a Content-Length, served by a small server on
// a thread of this program (sendfile from a temporary file), downloaded by
// HTTPClient in blocking mode and by the curl program into /dev/null.
//
// Throughput is reported as bytes per second of wall time (both sides run
// at once, so CPU time of one thread says little).

#include "core/io/http_client.h"
#include "core/io/ip_address.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const int BLOCK = 64 * 1024;
const int64_t TCP_BYTES = int64_t(64) << 20;
const int64_t HTTP_BYTES = int64_t(100) << 20;

// A loopback listener on a port the system picks.
int listen_loopback(uint16_t *r_port) {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	int one = 1;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (bind(fd, (sockaddr *)&addr, sizeof(addr)) != 0 || listen(fd, 4) != 0)
		abort();
	socklen_t len = sizeof(addr);
	getsockname(fd, (sockaddr *)&addr, &len);
	*r_port = ntohs(addr.sin_port);
	return fd;
}

int connect_loopback(uint16_t p_port) {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	addr.sin_port = htons(p_port);
	if (connect(fd, (sockaddr *)&addr, sizeof(addr)) != 0)
		abort();
	return fd;
}

bool write_all(int p_fd, const uint8_t *p_data, size_t p_size) {
	while (p_size) {
		ssize_t n = write(p_fd, p_data, p_size);
		if (n <= 0)
			return false;
		p_data += n;
		p_size -= (size_t)n;
	}
	return true;
}

/*************************************************************************/
/*  TCP                                                                  */
/*************************************************************************/

void BM_TCP_PosixSockets(benchmark::State &state) {
	std::vector<uint8_t> out(BLOCK, 0x5a), in(BLOCK);
	for (auto _ : state) {
		uint16_t port;
		int listener = listen_loopback(&port);
		std::thread sender([&] {
			int fd = connect_loopback(port);
			for (int64_t sent = 0; sent < TCP_BYTES; sent += BLOCK)
				write_all(fd, out.data(), BLOCK);
			close(fd);
		});
		int peer = accept(listener, nullptr, nullptr);
		int64_t got = 0;
		while (got < TCP_BYTES) {
			// Whole blocks, as StreamPeer::get_data hands them out.
			size_t have = 0;
			while (have < (size_t)BLOCK) {
				ssize_t n = read(peer, in.data() + have, BLOCK - have);
				if (n <= 0)
					abort();
				have += (size_t)n;
			}
			got += BLOCK;
		}
		sender.join();
		close(peer);
		close(listener);
	}
	state.SetBytesProcessed(state.iterations() * TCP_BYTES);
}
BENCHMARK(BM_TCP_PosixSockets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TCP_StreamPeerTCP(benchmark::State &state) {
	std::vector<uint8_t> out(BLOCK, 0x5a), in(BLOCK);
	for (auto _ : state) {
		// The port the system would pick, taken and given back: the engine's
		// server listens on a port it is told.
		uint16_t port;
		close(listen_loopback(&port));
		Ref<TCP_Server> server = TCP_Server::create_ref();
		if (server->listen(port) != OK)
			abort();
		std::thread sender([&] {
			Ref<StreamPeerTCP> client = StreamPeerTCP::create_ref();
			client->connect(IP_Address("127.0.0.1"), port);
			while (client->get_status() == StreamPeerTCP::STATUS_CONNECTING)
				usleep(100);
			for (int64_t sent = 0; sent < TCP_BYTES; sent += BLOCK)
				client->put_data(out.data(), BLOCK);
			client->disconnect();
		});
		while (!server->is_connection_available())
			usleep(100);
		Ref<StreamPeerTCP> peer = server->take_connection();
		for (int64_t got = 0; got < TCP_BYTES; got += BLOCK) {
			if (peer->get_data(in.data(), BLOCK) != OK)
				abort();
		}
		sender.join();
		peer->disconnect();
		server->stop();
	}
	state.SetBytesProcessed(state.iterations() * TCP_BYTES);
}
BENCHMARK(BM_TCP_StreamPeerTCP)->Unit(benchmark::kMillisecond)->UseRealTime();

/*************************************************************************/
/*  HTTP                                                                 */
/*************************************************************************/

// Answers every request on a connection with the same 100 MiB body until
// the client closes it; one connection at a time.
struct BodyServer {
	std::string path;
	int listener = -1;
	uint16_t port = 0;
	std::atomic<bool> stopping{ false };
	std::thread thread;

	BodyServer() {
		char tmpl[] = "/tmp/varlo_bench_http_XXXXXX";
		int fd = mkstemp(tmpl);
		if (fd < 0)
			abort();
		path = tmpl;
		std::vector<uint8_t> block(BLOCK);
		for (int64_t done = 0; done < HTTP_BYTES; done += BLOCK) {
			for (int i = 0; i < BLOCK; i++)
				block[i] = (uint8_t)((done + i) * 31);
			write_all(fd, block.data(), BLOCK);
		}
		close(fd);
		listener = listen_loopback(&port);
		thread = std::thread([this] { run(); });
	}

	~BodyServer() {
		stopping = true;
		close(connect_loopback(port));
		thread.join();
		close(listener);
		unlink(path.c_str());
	}

	void run() {
		while (true) {
			int conn = accept(listener, nullptr, nullptr);
			if (stopping) {
				close(conn);
				return;
			}
			serve(conn);
			close(conn);
		}
	}

	void serve(int p_conn) {
		std::string request;
		char buf[4096];
		while (true) {
			size_t end;
			while ((end = request.find("\r\n\r\n")) == std::string::npos) {
				ssize_t n = read(p_conn, buf, sizeof(buf));
				if (n <= 0)
					return;
				request.append(buf, (size_t)n);
			}
			request.erase(0, end + 4);
			char head[128];
			int len = snprintf(head, sizeof(head), "HTTP/1.1 200 OK\r\nContent-Length: %lld\r\nContent-Type: application/octet-stream\r\n\r\n", (long long)HTTP_BYTES);
			if (!write_all(p_conn, (const uint8_t *)head, (size_t)len))
				return;
			FILE *f = fopen(path.c_str(), "rb");
			off_t offset = 0;
			while (offset < HTTP_BYTES) {
				if (sendfile(p_conn, fileno(f), &offset, (size_t)(HTTP_BYTES - offset)) <= 0)
					break;
			}
			fclose(f);
		}
	}
};

BodyServer &body_server() {
	static BodyServer server;
	return server;
}

void BM_HTTP_HTTPClient(benchmark::State &state) {
	BodyServer &server = body_server();
	Vector<String> headers;
	for (auto _ : state) {
		Ref<HTTPClient> client = memnew(HTTPClient);
		client->set_blocking_mode(true);
		client->set_read_chunk_size(BLOCK);
		client->connect("127.0.0.1", server.port);
		while (client->get_status() == HTTPClient::STATUS_CONNECTING || client->get_status() == HTTPClient::STATUS_RESOLVING)
			client->poll();
		if (client->request(HTTPClient::METHOD_GET, "/", headers) != OK)
			abort();
		while (client->get_status() == HTTPClient::STATUS_REQUESTING)
			client->poll();
		int64_t got = 0;
		while (client->get_status() == HTTPClient::STATUS_BODY)
			got += client->read_response_body_chunk().size();
		if (got != HTTP_BYTES)
			state.SkipWithError("short body");
		client->close();
	}
	state.SetBytesProcessed(state.iterations() * HTTP_BYTES);
}
BENCHMARK(BM_HTTP_HTTPClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HTTP_Curl(benchmark::State &state) {
	BodyServer &server = body_server();
	const std::string command = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(server.port) + "/";
	for (auto _ : state) {
		if (system(command.c_str()) != 0)
			state.SkipWithError("curl failed");
	}
	state.SetBytesProcessed(state.iterations() * HTTP_BYTES);
}
BENCHMARK(BM_HTTP_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
