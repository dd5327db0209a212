/*************************************************************************/
/*  stream_peer_ssl.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_SSL_H
#define VARLO_CORE_IO_STREAM_PEER_SSL_H

// A TLS connection over another stream peer. The TLS layer installs the
// factory of its implementation at start-up; without one, create() answers
// null instead of calling through an empty factory.

#include "core/io/stream_peer.h"

class StreamPeerSSL : public StreamPeer {
	OBJ_TYPE(StreamPeerSSL, StreamPeer);

public:
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_CONNECTED,
		STATUS_ERROR_NO_CERTIFICATE,
		STATUS_ERROR_HOSTNAME_MISMATCH,
	};

private:
	Error _accept(const Ref<StreamPeer> &p_base);
	Error _connect(const Ref<StreamPeer> &p_base, bool p_validate_certs, const String &p_for_hostname);
	int _get_status() const;

protected:
	// The TLS layer's factory; null until one is installed.
	static StreamPeerSSL *(*_create)();

	static void _bind_methods();

public:
	// A new peer from the installed factory, or null when there is none.
	static StreamPeerSSL *create();

	virtual Error accept(Ref<StreamPeer> p_base) = 0;
	// Certificates are checked when p_validate_certs; the host name (or
	// address) too when it is given. The script form "connect" checks the
	// address its TCP connection dialled when it is given none.
	virtual Error connect(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String()) = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect() = 0;

	StreamPeerSSL() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_SSL_H
