/*************************************************************************/
/*  stream_peer_openssl.h                                                */
/*************************************************************************/
#ifndef VARLO_DRIVERS_OPENSSL_STREAM_PEER_OPENSSL_H
#define VARLO_DRIVERS_OPENSSL_STREAM_PEER_OPENSSL_H

// The TLS client on OpenSSL. OpenSSL reads and writes the wrapped stream
// through a BIO of our own, using the stream's waiting forms (a partial
// read uses the stream's partial read and waits for nothing). Its objects
// report the class "StreamPeerSSL": scripts that make that class get one.
//
// Trusted certificates: those of the "ssl/certificates" and "ssl/config"
// files, and the system's own store.

#include "core/io/stream_peer_ssl.h"
#include "core/vector.h"

#include <openssl/ssl.h>

class StreamPeerOpenSSL : public StreamPeerSSL {
	Status status;
	String hostname;
	int max_cert_chain_depth;
	SSL_CTX *ctx;
	SSL *ssl;
	BIO *bio;
	bool connected;
	int flags;
	bool use_blocking;
	bool validate_certs;
	bool validate_hostname;
	Ref<StreamPeer> base;
	// While connect runs the handshake: a TCP stream's reads then give up
	// once the server has sent nothing for a while.
	bool handshaking = false;
	// When the handshake must be over, on the OS's microsecond clock.
	uint64_t handshake_deadline_usec = 0;
	// While get_partial_data runs: the BIO takes only what the stream holds.
	bool reading_partial = false;
	// Whether the verification saw a server certificate: a handshake that
	// verification ended keeps none to ask for afterwards.
	bool server_cert_seen;

	static Vector<X509 *> certs;
	static BIO_METHOD *_bio_method;

	static StreamPeerSSL *_create_func();
	static void _load_certs(const String &p_path);

	static int _bio_create(BIO *p_bio);
	static int _bio_destroy(BIO *p_bio);
	static int _bio_read(BIO *p_bio, char *p_buffer, int p_length);
	static int _bio_write(BIO *p_bio, const char *p_data, int p_length);
	static int _bio_puts(BIO *p_bio, const char *p_text);
	static int _bio_gets(BIO *p_bio, char *p_buffer, int p_length);
	static long _bio_ctrl(BIO *p_bio, int p_cmd, long p_num, void *p_ptr);
	static int _cert_verify_callback(X509_STORE_CTX *p_store_ctx, void *p_arg);

	void _print_error(int p_result);
	void _release();

public:
	// Whether p_hostname is one the certificate names (its DNS alternative
	// names, or its common name when it has none); for dotted address text,
	// whether one of its IP alternative names is that address.
	static bool match_certificate_host(X509 *p_cert, const String &p_hostname);

	virtual Error accept(Ref<StreamPeer> p_base);
	virtual Error connect(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String());
	virtual Status get_status() const;
	virtual void disconnect();

	virtual Error put_data(const uint8_t *p_data, int p_bytes);
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent);
	virtual Error get_data(uint8_t *p_buffer, int p_bytes);
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received);

	static void initialize_ssl();
	static void finalize_ssl();

	StreamPeerOpenSSL();
	~StreamPeerOpenSSL();
};

void register_openssl();
void unregister_openssl();

#endif // VARLO_DRIVERS_OPENSSL_STREAM_PEER_OPENSSL_H
