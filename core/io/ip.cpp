/*************************************************************************/
/*  ip.cpp                                                               */
/*************************************************************************/
#include "core/io/ip.h"

#include "core/hash_map.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/safe_refcount.h"

// Resolves host names, either directly or through a fixed set of numbered query slots, and
// remembers the answers. Both ways share the cache, and the global lock guards slots and cache but
// is let go during the look-up itself. A slot goes from none to waiting to done or error, and is
// free again after erase_resolve_item. No thread is started here: queuing a name also serves the
// queue.
struct _IP_ResolverPrivate {
	struct QueueItem {
		volatile IP::ResolverStatus status;
		IP_Address response;
		String hostname;

		QueueItem() { status = IP::RESOLVER_STATUS_NONE; }
	};

	// An address whose host is 0 records a failed look-up.
	struct CacheEntry {
		IP_Address address;
		uint32_t failed_at_msec; // when the look-up failed; unused for an answer
	};

	QueueItem queue[IP::RESOLVER_MAX_QUERIES];
	HashMap<String, CacheEntry> cache;
};

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

// Needs _create to be set beforehand and no other IP object to exist; otherwise it reports an
// error and returns null.
IP *IP::create() {
	ERR_FAIL_COND_V(singleton, __null);
	ERR_FAIL_COND_V(!_create, __null);
	return _create();
}

static uint32_t _resolver_now_msec() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_msec() : 0;
}

IP_Address IP::resolve_hostname(const String &p_hostname) {
	{
		_GlobalLock lock;
		const _IP_ResolverPrivate::CacheEntry *e = resolver->cache.getptr(p_hostname);
		// An answer is kept without limit, a failure only for FAILED_LOOKUP_RETRY_MSEC. The
		// unsigned difference stays right when the tick count wraps: from 4294967290 to 10 is 16.
		if (e && (e->address.host != 0 || _resolver_now_msec() - e->failed_at_msec < FAILED_LOOKUP_RETRY_MSEC))
			return e->address;
	}
	// Done without the lock, as it may be slow. Two callers may therefore look up the same name,
	// and the later result stays in the cache.
	IP_Address res = _resolve_hostname(p_hostname);
	_GlobalLock lock;
	_IP_ResolverPrivate::CacheEntry entry;
	entry.address = res;
	entry.failed_at_msec = _resolver_now_msec();
	resolver->cache.set(p_hostname, entry);
	return res;
}

void IP::_serve_queue() {
	for (int i = 0; i < RESOLVER_MAX_QUERIES; i++) {
		String hostname;
		{
			_GlobalLock lock;
			if (resolver->queue[i].status != RESOLVER_STATUS_WAITING)
				continue;
			// Copied so that the name can be used after the lock is released; resolve_hostname
			// takes the lock itself.
			hostname = resolver->queue[i].hostname;
		}
		IP_Address res = resolve_hostname(hostname);
		_GlobalLock lock;
		_IP_ResolverPrivate::QueueItem &item = resolver->queue[i];
		if (item.status != RESOLVER_STATUS_WAITING || item.hostname != hostname)
			continue; // erased (and perhaps reused) while the name was looked up
		item.response = res;
		item.status = res.host != 0 ? RESOLVER_STATUS_DONE : RESOLVER_STATUS_ERROR;
	}
}

// Returns a slot number, or RESOLVER_INVALID_ID when all are taken. The caller must erase the slot
// when done, or it stays in use.
int IP::resolve_hostname_queue_item(const String &p_hostname) {
	int id = RESOLVER_INVALID_ID;
	{
		_GlobalLock lock;
		for (int i = 0; i < RESOLVER_MAX_QUERIES; i++) {
			if (resolver->queue[i].status == RESOLVER_STATUS_NONE) {
				id = i;
				break;
			}
		}
		if (id == RESOLVER_INVALID_ID) {
			WARN_PRINT("Out of resolver queries");
			return id;
		}
		_IP_ResolverPrivate::QueueItem &item = resolver->queue[id];
		item.hostname = p_hostname;
		const _IP_ResolverPrivate::CacheEntry *e = resolver->cache.getptr(p_hostname);
		// Only a good answer is used here. A remembered failure goes on to resolve_hostname, which
		// decides whether to try again.
		if (e && e->address.host != 0) {
			item.response = e->address;
			item.status = RESOLVER_STATUS_DONE;
			return id;
		}
		item.response = IP_Address();
		item.status = RESOLVER_STATUS_WAITING;
	}
	// Called after the lock is let go. The look-up runs inside this call, so the caller waits for
	// it, and for other waiting names too.
	_serve_queue();
	return id;
}

IP::ResolverStatus IP::get_resolve_item_status(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP::RESOLVER_STATUS_NONE);
	_GlobalLock lock;
	// Asking about a free slot is reported as an error.
	ERR_FAIL_COND_V(resolver->queue[p_id].status==IP::RESOLVER_STATUS_NONE, IP::RESOLVER_STATUS_NONE);
	return resolver->queue[p_id].status;
}

IP_Address IP::get_resolve_item_address(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP_Address());
	_GlobalLock lock;
	// Waiting and failed slots have no address to give.
	ERR_FAIL_COND_V(resolver->queue[p_id].status!=IP::RESOLVER_STATUS_DONE, IP_Address());
	return resolver->queue[p_id].response;
}

void IP::erase_resolve_item(int p_id) {
	ERR_FAIL_INDEX(p_id, IP::RESOLVER_MAX_QUERIES);
	_GlobalLock lock;
	// Only the status changes. A look-up under way sees this in _serve_queue and drops its result.
	resolver->queue[p_id].status = RESOLVER_STATUS_NONE;
}

Array IP::_get_local_addresses() const {
	Array addresses;
	List<IP_Address> ip_addresses;
	get_local_addresses(&ip_addresses);
	for (List<IP_Address>::Element *E = ip_addresses.front(); E; E = E->next())
		addresses.push_back(String(E->get()));
	return addresses;
}

// The _bnd forms turn addresses into text and the status into an int for scripts.
String IP::_bnd_resolve_hostname(const String &p_hostname) {
	return resolve_hostname(p_hostname);
}

int IP::_bnd_get_resolve_item_status(int p_id) const {
	return get_resolve_item_status(p_id);
}

String IP::_bnd_get_resolve_item_address(int p_id) const {
	return get_resolve_item_address(p_id);
}

void IP::_bind_methods() {
	ObjectTypeDB::bind_method("resolve_hostname", &IP::_bnd_resolve_hostname);
	ObjectTypeDB::bind_method("resolve_hostname_queue_item", &IP::resolve_hostname_queue_item);
	ObjectTypeDB::bind_method("get_resolve_item_status", &IP::_bnd_get_resolve_item_status);
	ObjectTypeDB::bind_method("get_resolve_item_address", &IP::_bnd_get_resolve_item_address);
	ObjectTypeDB::bind_method("erase_resolve_item", &IP::erase_resolve_item);
	ObjectTypeDB::bind_method("get_local_addresses", &IP::_get_local_addresses);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_STATUS_NONE", RESOLVER_STATUS_NONE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_STATUS_WAITING", RESOLVER_STATUS_WAITING);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_STATUS_DONE", RESOLVER_STATUS_DONE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_STATUS_ERROR", RESOLVER_STATUS_ERROR);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_MAX_QUERIES", RESOLVER_MAX_QUERIES);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "RESOLVER_INVALID_ID", RESOLVER_INVALID_ID);
}

IP::IP() {
	singleton = this;
	resolver = memnew(_IP_ResolverPrivate);
}

IP::~IP() {
	memdelete(resolver);
	// Leaves the pointer alone if another object has taken it over.
	if (singleton == this)
		singleton = nullptr;
}
