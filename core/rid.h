/*************************************************************************/
/*  rid.h                                                                */
/*************************************************************************/
#ifndef VARLO_CORE_RID_H
#define VARLO_CORE_RID_H

// Server handles.
//
// Every object a server owns (texture, mesh, body, shape, voice...) is known
// to the rest of the engine only by a RID: a process-wide unique number plus
// the table that issued it. Ids come from one atomic counter shared by all
// tables, handed out as 1, 2, 3... once per run from any thread without a
// lock; 0 means "no object". Each server keeps one RID_Owner per kind of
// object, mapping ids to its objects; the table never deletes objects, the
// server does.
//
// Tables are not synchronised unless made with thread_safe = true (which no
// server does: each uses its tables from its own thread or under its own lock).

#include "core/hash_map.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/safe_refcount.h"
#include "core/typedefs.h"

typedef uint32_t ID;

class RID_OwnerBase;

// Opaque handle; its fields are set only by a table.
class RID {
	friend class RID_OwnerBase;

	ID _id = 0; // 0: no object
	RID_OwnerBase *owner = nullptr; // the table that made it

public:
	// Only the ids count: two handles of one id are equal whatever their owners.
	inline bool operator==(const RID &p_rid) const { return _id == p_rid._id; }
	inline bool operator!=(const RID &p_rid) const { return _id != p_rid._id; }
	// Ordered by id as unsigned numbers.
	inline bool operator<(const RID &p_rid) const { return _id < p_rid._id; }
	inline bool operator<=(const RID &p_rid) const { return _id <= p_rid._id; }
	inline bool operator>(const RID &p_rid) const { return _id > p_rid._id; }
	inline bool operator>=(const RID &p_rid) const { return _id >= p_rid._id; }

	inline bool is_valid() const { return _id != 0; }
	inline ID get_id() const { return _id; }
	// Non-null exactly when the id is not 0.
	inline operator const void *() const { return _id ? this : nullptr; }

	// No object, no owner.
	RID() {}
};

// Abstract base of the tables.
class RID_OwnerBase {
protected:
	// A handle's fields can be written only through a table.
	inline void set_id(RID &p_rid, ID p_id) const { p_rid._id = p_id; }
	inline void set_ownage(RID &p_rid) const { p_rid.owner = const_cast<RID_OwnerBase *>(this); }
	// The next id of the process-wide counter (never 0 after init_rid).
	ID new_ID();

public:
	// The id is registered in this table (the handle's owner is not consulted).
	virtual bool owns(const RID &p_rid) const = 0;
	// Appends a handle (id, this table) for every registered id.
	virtual void get_owned_list(List<RID> *p_owned) const = 0;

	// Restarts the counter at 1; start-up calls it before any server exists.
	static void init_rid();

	virtual ~RID_OwnerBase() {}
};

// A table of objects of type T addressed by RID.
template <class T, bool thread_safe = false>
class RID_Owner : public RID_OwnerBase {
	Mutex *mutex = nullptr; // made only when thread_safe
	HashMap<ID, T *> id_map; // hashed by the id itself

public:
	// Registers p_data under a fresh id and returns its handle.
	RID make_rid(T *p_data) {
		MutexLock lock(mutex);
		ID id = new_ID();
		id_map[id] = p_data;
		RID rid;
		set_id(rid, id);
		set_ownage(rid);
		return rid;
	}

	// The object of a registered id; reports and returns null otherwise.
	T *get(const RID &p_rid) {
		MutexLock lock(mutex);
		// A pointer to the stored value, so a registered null object is
		// returned without a report.
		T **elem = id_map.getptr(p_rid.get_id());
		ERR_FAIL_COND_V(!elem, __null);
		return *elem;
	}

	// The object of a registered id, or null without a report when the id
	// is not registered here (for callers that expect freed handles).
	T *get_or_null(const RID &p_rid) const {
		MutexLock lock(mutex);
		T *const *elem = id_map.getptr(p_rid.get_id());
		return elem ? *elem : __null;
	}

	bool owns(const RID &p_rid) const override {
		MutexLock lock(mutex);
		return id_map.has(p_rid.get_id());
	}

	// Unregisters the id (the object itself stays: the server deletes it);
	// reports and does nothing when the id is not registered here.
	virtual void free(RID p_rid) {
		MutexLock lock(mutex);
		ERR_FAIL_COND(!owns(p_rid));
		id_map.erase(p_rid.get_id());
	}

	// In the map's iteration order, which every resize changes.
	void get_owned_list(List<RID> *p_owned) const override {
		MutexLock lock(mutex);
		const ID *id = nullptr;
		while ((id = id_map.next(id))) {
			RID rid;
			set_id(rid, *id);
			set_ownage(rid);
			p_owned->push_back(rid);
		}
	}

	RID_Owner() {
		if (thread_safe)
			mutex = Mutex::create(true);
	}
	// Objects still registered are not deleted.
	~RID_Owner() override {
		if (mutex)
			memdelete(mutex);
	}
};

#endif // VARLO_CORE_RID_H
