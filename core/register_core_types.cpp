/*************************************************************************/
/*  register_core_types.cpp                                              */
/*************************************************************************/
#include "core/register_core_types.h"

#include "core/bind/core_bind.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/func_ref.h"
#include "core/globals.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/http_client.h"
#include "core/io/ip.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_format_xml.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/translation_loader_po.h"
#include "core/io/xml_parser.h"
#include "core/object_type_db.h"
#include "core/os/input.h"
#include "core/os/main_loop.h"
#include "core/os/mutex.h"
#include "core/packed_data_container.h"
#include "core/path_remap.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/string_db.h"
#include "core/translation.h"

#include <type_traits>

namespace {

// What register_core_types makes and unregister_core_types deletes.
TranslationLoaderPO *resource_format_po = nullptr;
ResourceFormatSaverBinary *resource_saver_binary = nullptr;
ResourceFormatLoaderBinary *resource_loader_binary = nullptr;
ResourceFormatSaverXML *resource_saver_xml = nullptr;
ResourceFormatLoaderXML *resource_loader_xml = nullptr;

IP *ip = nullptr; // null when the platform installed no resolver

_Geometry *_geometry = nullptr;
_ResourceLoader *_resource_loader = nullptr;
_ResourceSaver *_resource_saver = nullptr;
_OS *_os = nullptr;
_Marshalls *_marshalls = nullptr;

// A singleton as the Object that the settings object publishes. A service
// class that is not (yet) an Object is published as null, like a service
// that does not exist yet.
template <class T>
Object *_as_object(T *p_singleton) {
	if constexpr (std::is_base_of<Object, T>::value)
		return p_singleton;
	else
		return nullptr;
}

template <class T>
void _delete(T *&r_ptr) {
	if (r_ptr) {
		memdelete(r_ptr);
		r_ptr = nullptr;
	}
}

} // namespace

void register_core_types() {
	_global_mutex = Mutex::create(true);

	StringName::setup();

	register_variant_methods();

	CoreStringNames::create();

	// The core formats come before every format registered later, so they
	// are asked first.
	resource_format_po = memnew(TranslationLoaderPO);
	ResourceLoader::add_resource_format_loader(resource_format_po);
	resource_saver_binary = memnew(ResourceFormatSaverBinary);
	ResourceSaver::add_resource_format_saver(resource_saver_binary);
	resource_loader_binary = memnew(ResourceFormatLoaderBinary);
	ResourceLoader::add_resource_format_loader(resource_loader_binary);
	resource_saver_xml = memnew(ResourceFormatSaverXML);
	ResourceSaver::add_resource_format_saver(resource_saver_xml);
	resource_loader_xml = memnew(ResourceFormatLoaderXML);
	ResourceLoader::add_resource_format_loader(resource_loader_xml);

	// Each registration registers the class's ancestors first.
	ObjectTypeDB::register_type<Object>();
	ObjectTypeDB::register_type<Reference>();
	ObjectTypeDB::register_type<WeakRef>();
	ObjectTypeDB::register_type<ResourceImportMetadata>();
	ObjectTypeDB::register_type<Resource>();
	ObjectTypeDB::register_type<FuncRef>();
	ObjectTypeDB::register_virtual_type<StreamPeer>();
	ObjectTypeDB::register_create_type<StreamPeerTCP>();
	ObjectTypeDB::register_create_type<TCP_Server>();
	ObjectTypeDB::register_create_type<PacketPeerUDP>();
	ObjectTypeDB::register_create_type<StreamPeerSSL>();
	ObjectTypeDB::register_virtual_type<IP>();
	ObjectTypeDB::register_virtual_type<PacketPeer>();
	ObjectTypeDB::register_type<PacketPeerStream>();
	ObjectTypeDB::register_type<MainLoop>();
	ObjectTypeDB::register_type<Translation>();
	ObjectTypeDB::register_type<PHashTranslation>();
	ObjectTypeDB::register_type<HTTPClient>();
	ObjectTypeDB::register_virtual_type<ResourceInteractiveLoader>();
	ObjectTypeDB::register_type<_File>();
	ObjectTypeDB::register_type<_Directory>();
	ObjectTypeDB::register_type<_Thread>();
	ObjectTypeDB::register_type<_Mutex>();
	ObjectTypeDB::register_type<_Semaphore>();
	ObjectTypeDB::register_type<XMLParser>();
	ObjectTypeDB::register_type<ConfigFile>();
	ObjectTypeDB::register_type<PackedDataContainer>();
	ObjectTypeDB::register_virtual_type<PackedDataContainerRef>();

	ip = IP::create();

	// The first four make themselves their class's singleton.
	_geometry = memnew(_Geometry);
	_resource_loader = memnew(_ResourceLoader);
	_resource_saver = memnew(_ResourceSaver);
	_os = memnew(_OS);
	_marshalls = memnew(_Marshalls);
	// The registration holds the birth count, so a script's init_ref and
	// unreference on the singleton take and give back a count of their own
	// instead of the last one (which would delete it under the registry).
	_marshalls->init_ref();
}

void register_core_singletons() {
	Globals *globals = Globals::get_singleton();
	ERR_FAIL_COND(!globals);
	globals->add_singleton(Globals::Singleton("Globals", globals));
	globals->add_singleton(Globals::Singleton("IP", IP::get_singleton()));
	globals->add_singleton(Globals::Singleton("Geometry", _Geometry::get_singleton()));
	globals->add_singleton(Globals::Singleton("ResourceLoader", _ResourceLoader::get_singleton()));
	globals->add_singleton(Globals::Singleton("ResourceSaver", _ResourceSaver::get_singleton()));
	globals->add_singleton(Globals::Singleton("PathRemap", PathRemap::get_singleton()));
	globals->add_singleton(Globals::Singleton("OS", _OS::get_singleton()));
	globals->add_singleton(Globals::Singleton("Marshalls", _marshalls));
	globals->add_singleton(Globals::Singleton("TranslationServer", TranslationServer::get_singleton()));
	globals->add_singleton(Globals::Singleton("TS", TranslationServer::get_singleton()));
	globals->add_singleton(Globals::Singleton("Input", Input::get_singleton()));
	globals->add_singleton(Globals::Singleton("InputMap", _as_object(InputMap::get_singleton())));
}

void unregister_core_types() {
	// Exactly the reverse of register_core_types, so nothing is released
	// while something registered after it may still use it.
	_delete(_marshalls);
	_delete(_os);
	_delete(_resource_saver);
	_delete(_resource_loader);
	_delete(_geometry);
	_delete(ip);

	// Objects still alive now are leaks: reported before the classes go.
	ObjectDB::cleanup();
	ObjectTypeDB::cleanup();

	_delete(resource_loader_xml);
	_delete(resource_saver_xml);
	_delete(resource_loader_binary);
	_delete(resource_saver_binary);
	_delete(resource_format_po);
	ResourceCache::clear();

	CoreStringNames::free();
	unregister_variant_methods();
	StringName::cleanup();

	if (_global_mutex) {
		// Unpublished before it dies, so no lock reaches a deleted mutex.
		Mutex *m = _global_mutex;
		_global_mutex = nullptr;
		memdelete(m);
	}
}
