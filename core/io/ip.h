/*************************************************************************/
/*  ip.h                                                                 */
/*************************************************************************/
#ifndef VARLO_CORE_IO_IP_H
#define VARLO_CORE_IO_IP_H

// The host-name resolver. The platform installs a factory for its own
// resolver class at start-up (before the core types are registered); core
// registration then makes the one instance with create(), which becomes the
// singleton scripts reach as "IP".
//
// Queued look-ups are served at once, inside the call that queues them.
// The queue and the cache are touched under the global lock, but the
// platform's blocking look-up runs outside it, so a slow name server never
// stalls every other thread that needs that lock.

#include "core/array.h"
#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/object.h"

struct _IP_ResolverPrivate;

class IP : public Object {
	OBJ_TYPE(IP, Object);

public:
	enum ResolverStatus {
		RESOLVER_STATUS_NONE,
		RESOLVER_STATUS_WAITING,
		RESOLVER_STATUS_DONE,
		RESOLVER_STATUS_ERROR,
	};

	enum {
		RESOLVER_MAX_QUERIES = 32,
		RESOLVER_INVALID_ID = -1
	};

	// How long a failed look-up is answered from the cache before the name
	// is asked for again (a name server may come back, a name may appear).
	static const uint32_t FAILED_LOOKUP_RETRY_MSEC = 1000;

protected:
	static IP *singleton;

private:
	_IP_ResolverPrivate *resolver;

	void _serve_queue();
	String _bnd_resolve_hostname(const String &p_hostname);
	int _bnd_get_resolve_item_status(int p_id) const;
	String _bnd_get_resolve_item_address(int p_id) const;

protected:
	// The platform's factory; null until one is installed.
	static IP *(*_create)();

	static void _bind_methods();

	// One blocking look-up; 0.0.0.0 when it fails.
	virtual IP_Address _resolve_hostname(const String &p_hostname) = 0;

public:
	// The resolver made by create(), or null.
	static IP *get_singleton() { return singleton; }
	// A new resolver from the installed factory. Null (reported) when a
	// resolver exists already or no factory is installed.
	static IP *create();

	virtual void get_local_addresses(List<IP_Address> *r_addresses) const = 0;
	Array _get_local_addresses() const;

	IP_Address resolve_hostname(const String &p_hostname);
	int resolve_hostname_queue_item(const String &p_hostname);
	ResolverStatus get_resolve_item_status(int p_id) const;
	IP_Address get_resolve_item_address(int p_id) const;
	void erase_resolve_item(int p_id);

	// Becomes the singleton.
	IP();
	// Clears the singleton when it is this resolver, so it never dangles.
	~IP();
};

#endif // VARLO_CORE_IO_IP_H
