/*************************************************************************/
/*  stream_peer_tcp.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_TCP_H
#define VARLO_CORE_IO_STREAM_PEER_TCP_H

// A TCP connection. The platform installs the factory of its own
// implementation at start-up; without one, create() answers null.

#include "core/io/ip_address.h"
#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	OBJ_TYPE(StreamPeerTCP, StreamPeer);

public:
	enum Status {
		STATUS_NONE,
		STATUS_CONNECTING,
		STATUS_CONNECTED,
		STATUS_ERROR,
	};

protected:
	// The platform's factory; null until one is installed.
	static StreamPeerTCP *(*_create)();

	static void _bind_methods();

private:
	Error _connect(const Variant &p_host, int p_port);
	String _get_connected_host() const;
	int _get_status() const;
	int _get_connected_port() const;

public:
	// A new peer from the installed factory, or null when there is none.
	static StreamPeerTCP *create();
	static Ref<StreamPeerTCP> create_ref();

	virtual Error connect(const IP_Address &p_host, uint16_t p_port) = 0;
	virtual bool is_connected() const = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect() = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;
	virtual void set_nodelay(bool p_enabled) = 0;
	// Receives exactly p_bytes as get_data does, but gives up with
	// ERR_TIMEOUT once no byte has come for p_idle_msec: a peer that keeps
	// sending, however slowly, is waited for. The bytes that came before a
	// time-out are consumed; the connection stays as it was. Not for scripts.
	virtual Error get_data_idle_limit(uint8_t *p_buffer, int p_bytes, int p_idle_msec) = 0;
	// A put_data that finds the connection full waits at most p_idle_msec
	// (-1: no limit, as made) for the peer to take a byte; past that the
	// connection is dropped, with a report, and the write ends in
	// ERR_TIMEOUT. Not for scripts.
	virtual void set_write_idle_limit(int p_idle_msec) {}

	StreamPeerTCP() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_TCP_H
