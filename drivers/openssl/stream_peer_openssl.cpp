/*************************************************************************/
/*  stream_peer_openssl.cpp                                              */
/*************************************************************************/
#include "drivers/openssl/stream_peer_openssl.h"

#include "core/globals.h"
#include "core/io/ip_address.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <stdio.h>
#include <string.h>

Vector<X509 *> StreamPeerOpenSSL::certs;
BIO_METHOD *StreamPeerOpenSSL::_bio_method = nullptr;

// ---- glue BIO ----

// How long a handshake waits for the server's next byte: long enough for a
// slow link's lost segments to be sent again, short enough that a silent
// server does not hold a game's frame for long.
static const int SSL_HANDSHAKE_IDLE_MSEC = 5000;
// How long a whole handshake may take: a server that trickles its bytes,
// each within the idle limit, ends there.
static const int SSL_HANDSHAKE_TOTAL_MSEC = 10000;

int StreamPeerOpenSSL::_bio_create(BIO *p_bio) {
	BIO_set_init(p_bio, 1);
	BIO_set_data(p_bio, nullptr);
	BIO_clear_flags(p_bio, ~0);
	return 1;
}

int StreamPeerOpenSSL::_bio_destroy(BIO *p_bio) {
	if (!p_bio)
		return 0;
	BIO_set_data(p_bio, nullptr);
	BIO_set_init(p_bio, 0);
	BIO_clear_flags(p_bio, ~0);
	return 1;
}

int StreamPeerOpenSSL::_bio_read(BIO *p_bio, char *p_buffer, int p_length) {
	if (!p_buffer || p_length <= 0)
		return 0;
	StreamPeerOpenSSL *sp = (StreamPeerOpenSSL *)BIO_get_data(p_bio);
	ERR_FAIL_COND_V(sp == __null, 0);
	BIO_clear_retry_flags(p_bio);
	if (sp->reading_partial) {
		// A partial read takes what the stream holds and waits for nothing:
		// with no byte there, OpenSSL keeps its part of a record and is
		// asked again on the next read.
		int received = 0;
		if (sp->base->get_partial_data((uint8_t *)p_buffer, p_length, received) != OK)
			return -1;
		if (received == 0) {
			BIO_set_retry_read(p_bio);
			return -1;
		}
		return received;
	}
	// A handshake runs inside one call (HTTPClient's poll among them): a
	// server that stops sending ends it, as a lost connection does.
	StreamPeerTCP *tcp = sp->handshaking ? Object::cast_to<StreamPeerTCP>(sp->base.ptr()) : nullptr;
	if (!tcp)
		return sp->base->get_data((uint8_t *)p_buffer, p_length) == OK ? p_length : -1;
	// What has come is taken at once; a wait for more is for one byte, and
	// for no longer than the handshake has left.
	int got = 0;
	while (true) {
		int received = 0;
		if (tcp->get_partial_data((uint8_t *)p_buffer + got, p_length - got, received) != OK)
			return -1;
		got += received;
		if (got == p_length)
			return p_length;
		int64_t left = (int64_t(sp->handshake_deadline_usec) - int64_t(OS::get_singleton()->get_ticks_usec())) / 1000;
		if (left <= 0 || tcp->get_data_idle_limit((uint8_t *)p_buffer + got, 1, int(MIN(left, int64_t(SSL_HANDSHAKE_IDLE_MSEC)))) != OK)
			return -1;
		got++;
	}
}

int StreamPeerOpenSSL::_bio_write(BIO *p_bio, const char *p_data, int p_length) {
	if (!p_data || p_length <= 0)
		return 0;
	StreamPeerOpenSSL *sp = (StreamPeerOpenSSL *)BIO_get_data(p_bio);
	ERR_FAIL_COND_V(sp == __null, 0);
	BIO_clear_retry_flags(p_bio);
	return sp->base->put_data((const uint8_t *)p_data, p_length) == OK ? p_length : -1;
}

int StreamPeerOpenSSL::_bio_puts(BIO *p_bio, const char *p_text) {
	return _bio_write(p_bio, p_text, (int)strlen(p_text));
}

int StreamPeerOpenSSL::_bio_gets(BIO *p_bio, char *p_buffer, int p_length) {
	return -1;
}

long StreamPeerOpenSSL::_bio_ctrl(BIO *p_bio, int p_cmd, long p_num, void *p_ptr) {
	return p_cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

// ---- verification ----

bool StreamPeerOpenSSL::match_certificate_host(X509 *p_cert, const String &p_hostname) {
	CharString host = p_hostname.utf8();
	// An address is matched against the certificate's IP alternative
	// names; a DNS name or common name that spells it out proves nothing.
	IP_Address address;
	if (IP_Address::parse(p_hostname, &address))
		return X509_check_ip_asc(p_cert, host.get_data(), 0) == 1;
	// DNS alternative names decide when there are any, the common name
	// otherwise; a name with an embedded zero byte never matches.
	return X509_check_host(p_cert, host.get_data(), strlen(host.get_data()), 0, nullptr) == 1;
}

int StreamPeerOpenSSL::_cert_verify_callback(X509_STORE_CTX *p_store_ctx, void *p_arg) {
	StreamPeerOpenSSL *sp = (StreamPeerOpenSSL *)p_arg;
	bool base_cert_valid = X509_verify_cert(p_store_ctx) == 1;
	if (!base_cert_valid) {
		print_line("Cause: " + String(X509_verify_cert_error_string(X509_STORE_CTX_get_error(p_store_ctx))));
		ERR_print_errors_fp(stdout);
	}
	X509 *server_cert = X509_STORE_CTX_get_current_cert(p_store_ctx);
	ERR_FAIL_COND_V(!server_cert, 0);
	sp->server_cert_seen = true;
	char cert_str[256];
	X509_NAME_oneline(X509_get_subject_name(server_cert), cert_str, sizeof(cert_str));
	print_line("CERT STR: " + String(cert_str));
	print_line("VALID: " + itos(base_cert_valid));
	if (!base_cert_valid)
		return 0;
	if (!sp->validate_hostname)
		return 1;
	// After a successful verification the current certificate is the
	// chain's first, the server's own.
	X509 *leaf = X509_STORE_CTX_get0_cert(p_store_ctx);
	if (!match_certificate_host(leaf ? leaf : server_cert, sp->hostname)) {
		sp->status = STATUS_ERROR_HOSTNAME_MISMATCH;
		return 0;
	}
	return 1;
}

// ---- connection ----

void StreamPeerOpenSSL::_print_error(int p_result) {
	switch (SSL_get_error(ssl, p_result)) {
		case SSL_ERROR_NONE:
			ERR_PRINT("NO ERROR: The TLS/SSL I/O operation completed");
			break;
		case SSL_ERROR_SSL:
			ERR_PRINT("A failure in the SSL library occurred, usually a protocol error.");
			break;
		case SSL_ERROR_WANT_READ:
		case SSL_ERROR_WANT_WRITE:
			ERR_PRINT("The operation did not complete.");
			break;
		case SSL_ERROR_WANT_X509_LOOKUP:
			ERR_PRINT("The operation did not complete because an application callback set by SSL_CTX_set_client_cert_cb() has asked to be called again.");
			break;
		case SSL_ERROR_SYSCALL:
			ERR_PRINT("Some I/O error occurred. The OpenSSL error queue may contain more information on the error.");
			break;
		case SSL_ERROR_ZERO_RETURN:
			ERR_PRINT("The TLS/SSL connection has been closed.");
			break;
		case SSL_ERROR_WANT_CONNECT:
		case SSL_ERROR_WANT_ACCEPT:
			ERR_PRINT("The connect/accept operation did not complete");
			break;
		default:
			break;
	}
}

void StreamPeerOpenSSL::_release() {
	if (ssl)
		SSL_free(ssl); // frees the BIO with it
	if (ctx)
		SSL_CTX_free(ctx);
	ssl = nullptr;
	ctx = nullptr;
	bio = nullptr;
	base = Ref<StreamPeer>();
}

Error StreamPeerOpenSSL::accept(Ref<StreamPeer> p_base) {
	return ERR_UNAVAILABLE;
}

Error StreamPeerOpenSSL::connect(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) {
	if (connected)
		disconnect();
	ERR_FAIL_COND_V(p_base.is_null(), ERR_INVALID_PARAMETER);
	hostname = p_for_hostname;
	status = STATUS_DISCONNECTED;
	server_cert_seen = false;
	ctx = SSL_CTX_new(TLS_client_method());
	ERR_FAIL_COND_V(!ctx, ERR_CANT_CREATE);
	base = p_base;
	validate_certs = p_validate_certs;
	validate_hostname = !p_for_hostname.empty();
	if (validate_certs) {
		X509_STORE *store = SSL_CTX_get_cert_store(ctx);
		for (int i = 0; i < certs.size(); i++)
			X509_STORE_add_cert(store, certs[i]);
		SSL_CTX_set_default_verify_paths(ctx);
		SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
		SSL_CTX_set_cert_verify_callback(ctx, _cert_verify_callback, this);
		SSL_CTX_set_verify_depth(ctx, max_cert_chain_depth + 1);
	}
	ssl = SSL_new(ctx);
	bio = BIO_new(_bio_method);
	BIO_set_data(bio, this);
	SSL_set_bio(ssl, bio, bio);
	IP_Address literal;
	if (validate_hostname && !IP_Address::parse(hostname, &literal)) {
		// The server picks its certificate by the name asked for; an
		// address is never sent as a name.
		SSL_set_tlsext_host_name(ssl, hostname.utf8().get_data());
	}
	use_blocking = true;
	SSL_set_mode(ssl, SSL_MODE_AUTO_RETRY);

	handshaking = true;
	handshake_deadline_usec = OS::get_singleton()->get_ticks_usec() + uint64_t(SSL_HANDSHAKE_TOTAL_MSEC) * 1000;
	int result = SSL_connect(ssl);
	handshaking = false;
	print_line("CONNECTION RESULT: " + itos(result));
	if (result < 1) {
		ERR_print_errors_fp(stdout);
		_print_error(result);
	}
	bool cert_ok = false;
	X509 *peer = SSL_get1_peer_certificate(ssl);
	if (peer) {
		cert_ok = SSL_get_verify_result(ssl) == X509_V_OK;
		print_line("cert_ok: " + itos(cert_ok));
		X509_free(peer);
	} else if (validate_certs && !server_cert_seen) {
		status = STATUS_ERROR_NO_CERTIFICATE;
	}
	if (result < 1 || (validate_certs && !cert_ok)) {
		_release();
		return ERR_CANT_CONNECT;
	}
	connected = true;
	status = STATUS_CONNECTED;
	return OK;
}

StreamPeerSSL::Status StreamPeerOpenSSL::get_status() const {
	return status;
}

void StreamPeerOpenSSL::disconnect() {
	if (!connected)
		return;
	SSL_shutdown(ssl);
	_release();
	connected = false;
	validate_certs = false;
	validate_hostname = false;
	status = STATUS_DISCONNECTED;
}

Error StreamPeerOpenSSL::put_data(const uint8_t *p_data, int p_bytes) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int ret = SSL_write(ssl, p_data, p_bytes);
		if (ret <= 0) {
			_print_error(ret);
			disconnect();
			return ERR_CONNECTION_ERROR;
		}
		p_data += ret;
		p_bytes -= ret;
	}
	return OK;
}

Error StreamPeerOpenSSL::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	r_sent = 0;
	if (p_bytes == 0)
		return OK;
	Error err = put_data(p_data, p_bytes);
	if (err != OK)
		return err;
	r_sent = p_bytes;
	return OK;
}

Error StreamPeerOpenSSL::get_data(uint8_t *p_buffer, int p_bytes) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int ret = SSL_read(ssl, p_buffer, p_bytes);
		if (ret <= 0) {
			_print_error(ret);
			disconnect();
			return ERR_CONNECTION_ERROR;
		}
		p_buffer += ret;
		p_bytes -= ret;
	}
	return OK;
}

Error StreamPeerOpenSSL::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	r_received = 0;
	if (p_bytes == 0)
		return OK;
	// HTTPClient polls through this from the game's frame: a server that
	// has sent nothing yet must not hold the frame.
	reading_partial = true;
	int ret = SSL_read(ssl, p_buffer, p_bytes);
	reading_partial = false;
	if (ret > 0) {
		r_received = ret;
		return OK;
	}
	if (SSL_get_error(ssl, ret) == SSL_ERROR_WANT_READ)
		return OK;
	_print_error(ret);
	disconnect();
	return ERR_CONNECTION_ERROR;
}

// ---- start and end ----

StreamPeerSSL *StreamPeerOpenSSL::_create_func() {
	return memnew(StreamPeerOpenSSL);
}

void StreamPeerOpenSSL::_load_certs(const String &p_path) {
	Vector<uint8_t> data = FileAccess::get_file_as_array(p_path);
	if (data.size()) {
		BIO *mem = BIO_new_mem_buf(data.ptr(), data.size());
		while (X509 *cert = PEM_read_bio_X509(mem, nullptr, nullptr, nullptr))
			certs.push_back(cert);
		BIO_free(mem);
		ERR_clear_error(); // the read past the last certificate
	}
	print_line("Loaded certs from '" + p_path + "':  " + itos(certs.size()));
}

void StreamPeerOpenSSL::initialize_ssl() {
	_create = _create_func;
	if (!_bio_method) {
		_bio_method = BIO_meth_new(100 | BIO_TYPE_SOURCE_SINK, "streampeer glue");
		BIO_meth_set_write(_bio_method, _bio_write);
		BIO_meth_set_read(_bio_method, _bio_read);
		BIO_meth_set_puts(_bio_method, _bio_puts);
		BIO_meth_set_gets(_bio_method, _bio_gets);
		BIO_meth_set_ctrl(_bio_method, _bio_ctrl);
		BIO_meth_set_create(_bio_method, _bio_create);
		BIO_meth_set_destroy(_bio_method, _bio_destroy);
	}
	String certs_path = GLOBAL_DEF("ssl/certificates", "");
	if (Globals::get_singleton())
		Globals::get_singleton()->set_custom_property_info("ssl/certificates", PropertyInfo(Variant::STRING, "ssl/certificates", PROPERTY_HINT_FILE, "*.crt"));
	if (certs_path != "")
		_load_certs(certs_path);
	String config_path = GLOBAL_DEF("ssl/config", "");
	if (Globals::get_singleton())
		Globals::get_singleton()->set_custom_property_info("ssl/config", PropertyInfo(Variant::STRING, "ssl/config", PROPERTY_HINT_FILE, "*.cnf"));
	if (config_path != "")
		_load_certs(config_path);
}

void StreamPeerOpenSSL::finalize_ssl() {
	for (int i = 0; i < certs.size(); i++)
		X509_free(certs[i]);
	certs.clear();
	if (_bio_method)
		BIO_meth_free(_bio_method);
	_bio_method = nullptr;
	if (_create == _create_func)
		_create = nullptr;
}

StreamPeerOpenSSL::StreamPeerOpenSSL() {
	status = STATUS_DISCONNECTED;
	max_cert_chain_depth = 9;
	ctx = nullptr;
	ssl = nullptr;
	bio = nullptr;
	connected = false;
	flags = 0;
	use_blocking = true;
	validate_certs = false;
	validate_hostname = false;
	server_cert_seen = false;
}

StreamPeerOpenSSL::~StreamPeerOpenSSL() {
	disconnect();
	_release();
}

void register_openssl() {
	StreamPeerOpenSSL::initialize_ssl();
}

void unregister_openssl() {
	StreamPeerOpenSSL::finalize_ssl();
}
