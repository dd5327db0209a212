/*************************************************************************/
/*  core_bind.h                                                          */
/*************************************************************************/
#ifndef CORE_BIND_H
#define CORE_BIND_H

// The script-facing faces of core services: the singletons "ResourceLoader",
// "ResourceSaver", "OS", "Geometry" and "Marshalls", and the file, directory,
// thread, mutex and semaphore objects that scripts create.
//
// Each singleton class makes the object it constructs its class's singleton.

#include "core/reference.h"

class _ResourceLoader : public Object {
	OBJ_TYPE(_ResourceLoader, Object);

	static _ResourceLoader *singleton;

public:
	static _ResourceLoader *get_singleton() { return singleton; }
	_ResourceLoader();
	~_ResourceLoader();
};

class _ResourceSaver : public Object {
	OBJ_TYPE(_ResourceSaver, Object);

	static _ResourceSaver *singleton;

public:
	static _ResourceSaver *get_singleton() { return singleton; }
	_ResourceSaver();
	~_ResourceSaver();
};

class _OS : public Object {
	OBJ_TYPE(_OS, Object);

	static _OS *singleton;

public:
	static _OS *get_singleton() { return singleton; }
	_OS();
	~_OS();
};

class _Geometry : public Object {
	OBJ_TYPE(_Geometry, Object);

	static _Geometry *singleton;

public:
	static _Geometry *get_singleton() { return singleton; }
	_Geometry();
	~_Geometry();
};

class _Marshalls : public Reference {
	OBJ_TYPE(_Marshalls, Reference);

public:
	_Marshalls() {}
};

class _File : public Reference {
	OBJ_TYPE(_File, Reference);

public:
	_File() {}
};

class _Directory : public Reference {
	OBJ_TYPE(_Directory, Reference);

public:
	_Directory() {}
};

class _Thread : public Reference {
	OBJ_TYPE(_Thread, Reference);

public:
	_Thread() {}
};

class _Mutex : public Reference {
	OBJ_TYPE(_Mutex, Reference);

public:
	_Mutex() {}
};

class _Semaphore : public Reference {
	OBJ_TYPE(_Semaphore, Reference);

public:
	_Semaphore() {}
};

#endif // CORE_BIND_H
