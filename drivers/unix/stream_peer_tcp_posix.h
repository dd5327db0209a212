/*************************************************************************/
/*  stream_peer_tcp_posix.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H
#define VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H

// The POSIX TCP connection: one non-blocking IPv4 socket. The waiting
// transfers block in poll; a pending connection completes when connect is
// called again. The platform's core initialization installs it with
// make_default, so that StreamPeerTCP::create() answers with one of these.

#include "core/io/stream_peer_tcp.h"

class StreamPeerTCPPosix : public StreamPeerTCP {
	OBJ_TYPE(StreamPeerTCPPosix, StreamPeerTCP);

	mutable Status status;
	int sockfd;
	IP_Address peer_host;
	int peer_port;
	int write_idle_msec = -1;

	static StreamPeerTCP *_create();

	// ERR_TIMEOUT when nothing happened within p_msec (-1: no limit).
	Error _block(int p_sockfd, bool p_read, bool p_write, int p_msec = -1) const;
	Error _poll_connection(bool p_block) const;
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block, int p_idle_msec = -1);
	void _closed_by_peer();

public:
	// Makes this class the one StreamPeerTCP::create() builds.
	static void make_default();

	virtual Error connect(const IP_Address &p_host, uint16_t p_port) override;
	virtual bool is_connected() const override;
	virtual Status get_status() const override;
	virtual void disconnect() override;
	virtual IP_Address get_connected_host() const override;
	virtual uint16_t get_connected_port() const override;
	virtual void set_nodelay(bool p_enabled) override;

	virtual Error put_data(const uint8_t *p_data, int p_bytes) override;
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) override;
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	virtual Error get_data_idle_limit(uint8_t *p_buffer, int p_bytes, int p_idle_msec) override;
	virtual void set_write_idle_limit(int p_idle_msec) override;

	// An accepted connection: the first status poll finds it connected.
	void set_socket(int p_sockfd, IP_Address p_host, int p_port);

	StreamPeerTCPPosix();
	~StreamPeerTCPPosix();
};

#endif // VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H
