/*************************************************************************/
/*  test_register_core_types.cpp                                         */
/*************************************************************************/
// The test environment starts the core with register_core_types and shuts it
// down with unregister_core_types; these tests look at what start-up left.

#include "core/register_core_types.h"

#include "core/bind/core_bind.h"
#include "core/core_string_names.h"
#include "core/globals.h"
#include "core/input_map.h"
#include "core/io/ip.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer_tcp.h"
#include "core/object_type_db.h"
#include "core/os/input_default.h"
#include "core/os/mutex.h"
#include "core/path_remap.h"
#include "core/resource.h"
#include "core/translation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

// A TCP peer "made by the platform", to see register_create_type use the
// class's factory.
class FakeTCP : public StreamPeerTCP {
	OBJ_TYPE(FakeTCP, StreamPeerTCP);

	// Returns the base pointer type because the factory slot `_create` holds a function of that
	// signature. The caller owns the new object.
	static StreamPeerTCP *_make() { return memnew(FakeTCP); }

public:
	// This class's factory in place of the platform's while it lives; the
	// platform's is back afterwards, for whatever runs later in the process.
	class Installed {
		// The factory found at construction, kept so that the destructor can put back exactly that
		// one.
		StreamPeerTCP *(*platform)();

	public:
		// The initialiser list runs before the body, so the old `_create` is saved before it is
		// overwritten. Setting it first would save `_make` itself and lose the platform's factory
		// for the rest of the process.
		Installed() :
				platform(_create) { _create = &_make; }
		~Installed() { _create = platform; }
	};

	// From here down are the overrides that let the class be instanced. The test only creates the
	// object, reads its type name and deletes it, so each one fails or reports no connection
	// without touching a socket.
	Error connect(const IP_Address &, uint16_t) override { return FAILED; }
	bool is_connected() const override { return false; }
	Status get_status() const override { return STATUS_NONE; }
	void disconnect() override {}
	IP_Address get_connected_host() const override { return IP_Address(); }
	uint16_t get_connected_port() const override { return 0; }
	void set_nodelay(bool) override {}
	Error put_data(const uint8_t *, int) override { return FAILED; }
	Error put_partial_data(const uint8_t *, int, int &) override { return FAILED; }
	Error get_data(uint8_t *, int) override { return FAILED; }
	Error get_partial_data(uint8_t *, int, int &) override { return FAILED; }
	Error get_data_idle_limit(uint8_t *, int, int) override { return FAILED; }
};

} // namespace

// Each row pairs a class with its direct parent and whether the registry can instance it.
// StreamPeerSSL counts as instanceable here although its factory makes nothing in this build, so
// `can_instance` promises a way to ask, not an object.
TEST(RegisterCoreTypes, CoreClassesAreRegisteredWithParentAndInstancing) {
	struct Row {
		const char *type;
		const char *parent;
		bool can_instance;
	} rows[] = {
		{ "Object", "", true },
		{ "Reference", "Object", true },
		{ "WeakRef", "Reference", true },
		{ "ResourceImportMetadata", "Reference", true },
		{ "Resource", "Reference", true },
		{ "FuncRef", "Reference", true },
		{ "StreamPeer", "Reference", false },
		{ "StreamPeerTCP", "StreamPeer", true },
		{ "TCP_Server", "Reference", true },
		{ "PacketPeerUDP", "PacketPeer", true },
		{ "StreamPeerSSL", "StreamPeer", true },
		{ "IP", "Object", false },
		{ "PacketPeer", "Reference", false },
		{ "PacketPeerStream", "PacketPeer", true },
		{ "MainLoop", "Object", true },
		{ "Translation", "Resource", true },
		{ "PHashTranslation", "Translation", true },
		{ "HTTPClient", "Reference", true },
		{ "ResourceInteractiveLoader", "Reference", false },
		{ "_File", "Reference", true },
		{ "_Directory", "Reference", true },
		{ "_Thread", "Reference", true },
		{ "_Mutex", "Reference", true },
		{ "_Semaphore", "Reference", true },
		{ "XMLParser", "Reference", true },
		{ "ConfigFile", "Reference", true },
		{ "PackedDataContainer", "Resource", true },
		{ "PackedDataContainerRef", "Reference", false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.type);
		EXPECT_TRUE(ObjectTypeDB::type_exists(r.type));
		// This gives the immediate parent only: PHashTranslation answers Translation, not
		// Resource.
		EXPECT_EQ(str(ObjectTypeDB::type_inherits_from(r.type)), r.parent);
		EXPECT_EQ(ObjectTypeDB::can_instance(r.type), r.can_instance);
	}
	// `is_type` is asked about one direct parent and then about an ancestor two levels up
	// (PHashTranslation, Translation, Resource), which the rows above can't show.
	EXPECT_TRUE(ObjectTypeDB::is_type("PacketPeerStream", "PacketPeer"));
	EXPECT_TRUE(ObjectTypeDB::is_type("PHashTranslation", "Resource"));
}

// These are the rows marked instanceable above, less the four that go through a platform factory.
// A class added to that table as plainly instanceable belongs here too.
TEST(RegisterCoreTypes, PlainClassesInstanceByName) {
	const char *types[] = { "Object", "Reference", "WeakRef", "ResourceImportMetadata", "Resource", "FuncRef",
		"PacketPeerStream", "MainLoop", "Translation", "PHashTranslation", "HTTPClient", "_File", "_Directory",
		"_Thread", "_Mutex", "_Semaphore", "XMLParser", "ConfigFile", "PackedDataContainer" };
	for (const char *type : types) {
		SCOPED_TRACE(type);
		Object *o = ObjectTypeDB::instance(type);
		// An assertion rather than an expectation, since the next line dereferences the pointer.
		ASSERT_NE(o, nullptr);
		EXPECT_EQ(str(o->get_type()), type);
		// The object comes back as a raw pointer and no Ref ever holds it, so it is deleted
		// directly, even when it is a Reference.
		memdelete(o);
	}
}

// The platform installed its sockets, not a TLS stream.
TEST(RegisterCoreTypes, FactoryClassesInstanceWhatTheFactoryMakes) {
	struct Row {
		const char *type;
		const char *made; // null: nothing made
	} rows[] = {
		{ "StreamPeerTCP", "StreamPeerTCPPosix" },
		{ "TCP_Server", "TCPServerPosix" },
		{ "PacketPeerUDP", "PacketPeerUDPPosix" },
		{ "StreamPeerSSL", nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.type);
		// A fresh capture for each row, so a report is blamed on the class that caused it.
		OutputCapture cap;
		Object *o = ObjectTypeDB::instance(r.type);
		EXPECT_EQ(o ? str(o->get_type()) : std::string(), r.made ? r.made : "");
		if (o)
			memdelete(o);
		// Checked for StreamPeerSSL as well: a factory that makes nothing has to give null without
		// reporting an error.
		EXPECT_TRUE(cap.errors().empty());
	}

	// Declared outside the block because the object outlives the fake factory: the block ends, the
	// platform's factory returns, and only then is the object examined.
	Object *o = nullptr;
	{
		FakeTCP::Installed fake;
		o = ObjectTypeDB::instance("StreamPeerTCP");
	}
	ASSERT_NE(o, nullptr);
	// Seeing the fake shows that the factory is looked up at the time of the call, not fixed when
	// the class was registered.
	EXPECT_EQ(str(o->get_type()), "FakeTCP");
	memdelete(o);

	// Gone with the fake: the platform's sockets again.
	o = ObjectTypeDB::instance("StreamPeerTCP");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(str(o->get_type()), "StreamPeerTCPPosix");
	memdelete(o);
}

// Instance ids are handed out in creation order, so the exact numbers 2 to 6 pin the start-up
// sequence. Creating another object before or between these services shifts the ids, and the 7
// used for _Marshalls here and in the singleton test must then move too.
TEST(RegisterCoreTypes, ServiceObjectsAreTheFirstObjectsInCreationOrder) {
	EXPECT_NE(_global_mutex, nullptr);
	EXPECT_NE(CoreStringNames::get_singleton(), nullptr);

	struct Row {
		const char *what;
		Object *object;
		ObjectID id;
	} rows[] = {
		{ "IP_Unix", IP::get_singleton(), 2 }, // the platform's resolver
		{ "_Geometry", _Geometry::get_singleton(), 3 },
		{ "_ResourceLoader", _ResourceLoader::get_singleton(), 4 },
		{ "_ResourceSaver", _ResourceSaver::get_singleton(), 5 },
		{ "_OS", _OS::get_singleton(), 6 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		ASSERT_NE(r.object, nullptr);
		EXPECT_EQ(r.object->get_instance_ID(), r.id);
		EXPECT_EQ(str(r.object->get_type()), r.what);
	}
	// _Marshalls, made last, has no singleton: it is the object after _OS.
	Object *marshalls = ObjectDB::get_instance(7);
	ASSERT_NE(marshalls, nullptr);
	EXPECT_EQ(str(marshalls->get_type()), "_Marshalls");

	// A script's counts on it are its own: the registry keeps the first.
	Reference *r = Object::cast_to<Reference>(marshalls);
	ASSERT_NE(r, nullptr);
	EXPECT_TRUE(r->is_adopted());
	// Called by name, as a script would. The count goes from 1 to 2 and back to 1, so
	// `unreference` answers false and the object stays registered under id 7.
	EXPECT_EQ(r->call("init_ref"), Variant(true));
	EXPECT_EQ(r->call("unreference"), Variant(false)); // not the last count
	EXPECT_EQ(ObjectDB::get_instance(7), marshalls);
	EXPECT_EQ(r->reference_get_count(), 1);
}

TEST(RegisterCoreTypes, ResourceClaimsItsExtension) {
	List<String> extensions;
	ObjectTypeDB::get_extensions_for_type("Resource", &extensions);
	// Sorted so that the checks on front and back don't depend on the order in which classes were
	// registered.
	extensions.sort();
	ASSERT_EQ(extensions.size(), 2); // "xl": Translation, a Resource
	EXPECT_EQ(str(extensions.front()->get()), "res");
	EXPECT_EQ(str(extensions.back()->get()), "xl");
}

// Start-up added three loaders (the PO, binary and XML ones) and two savers
// (binary, XML) to the 64-entry registries: the 62nd further loader and the
// 63rd further saver are refused.
TEST(RegisterCoreTypes, CoreFormatsTakeTheirRegistrySlots) {
	// Static because the registries are handed the addresses of these objects and nothing here
	// takes them out again, so they must outlive the test.
	static ResourceFormatLoader loaders[62];
	static ResourceFormatSaver savers[63];

	OutputCapture cap;
	// 3 loaders from start-up plus 61 make 64, so index 61 is the first one refused.
	for (int i = 0; i < 61; i++)
		ResourceLoader::add_resource_format_loader(&loaders[i]);
	EXPECT_TRUE(cap.errors().empty());
	ResourceLoader::add_resource_format_loader(&loaders[61]);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' loader_count >= MAX_LOADERS ' is true." });

	// Clears the loader's error from the capture; otherwise the check after the next loop would
	// find it. For savers the sum is 2 + 62 = 64, which leaves index 62 to be refused.
	cap.take();
	for (int i = 0; i < 62; i++)
		ResourceSaver::add_resource_format_saver(&savers[i]);
	EXPECT_TRUE(cap.errors().empty());
	ResourceSaver::add_resource_format_saver(&savers[62]);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' saver_count >= MAX_SAVERS ' is true." });
}

// The five objects made here must exist before `register_core_singletons` runs, since it publishes
// these very pointers beside the services from start-up.
TEST(RegisterCoreTypes, SingletonsArePublishedInOrder) {
	Globals *globals = memnew(Globals);
	PathRemap *remap = memnew(PathRemap);
	TranslationServer *ts = memnew(TranslationServer);
	Input *input = memnew(InputDefault);
	InputMap *input_map = memnew(InputMap);

	register_core_singletons();

	struct Row {
		const char *name;
		Object *object;
	} rows[] = {
		{ "Globals", globals },
		{ "IP", IP::get_singleton() },
		{ "Geometry", _Geometry::get_singleton() },
		{ "ResourceLoader", _ResourceLoader::get_singleton() },
		{ "ResourceSaver", _ResourceSaver::get_singleton() },
		{ "PathRemap", remap },
		{ "OS", _OS::get_singleton() },
		{ "Marshalls", ObjectDB::get_instance(7) },
		{ "TranslationServer", ts },
		{ "TS", ts },
		{ "Input", input },
		{ "InputMap", input_map },
	};
	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	// The loop below steps through the list once per row without checking for its end, so a
	// shorter list has to stop the test here. The 12 entries stand for 11 objects, as
	// TranslationServer and TS name the same one.
	ASSERT_EQ(published.size(), 12);
	const List<Globals::Singleton>::Element *E = published.front();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(str(E->get().name), r.name);
		EXPECT_EQ(E->get().ptr, r.object);
		E = E->next();
	}

	// Deleted in reverse order of creation, with `globals`, which holds the published pointers,
	// going last.
	memdelete(input_map);
	memdelete(input);
	memdelete(ts);
	memdelete(remap);
	memdelete(globals);
}

// Shut-down ends the run's core for good, so it runs in a forked child.
// Exits 0 when everything register_core_types made is gone and nothing was
// reported.
[[noreturn]] static void shutdown_child() {
	std::string printed;
	{
		// The capture is confined to this block and its text copied out, so that the messages
		// written further down reach the real stderr.
		OutputCapture cap;
		unregister_core_types();
		printed = cap.text();
	}
	List<String> types;
	ObjectTypeDB::get_type_list(&types);
	// Every `ok` is worked out while the array is filled, after the shut-down and before any
	// message is printed.
	struct Check {
		const char *what;
		bool ok;
	} checks[] = {
		{ "nothing printed", printed.empty() },
		{ "objects", ObjectDB::get_object_count() == 0 },
		{ "classes", types.size() == 0 },
		{ "cached resources", ResourceCache::get_cached_resource_count() == 0 },
		{ "core string names", CoreStringNames::get_singleton() == nullptr },
		{ "global mutex", _global_mutex == nullptr },
		{ "geometry", _Geometry::get_singleton() == nullptr },
		{ "resource loader", _ResourceLoader::get_singleton() == nullptr },
		{ "resource saver", _ResourceSaver::get_singleton() == nullptr },
		{ "os", _OS::get_singleton() == nullptr },
	};
	// All failures are listed before exiting, so one run shows everything that was left behind.
	bool ok = true;
	for (const Check &c : checks) {
		if (!c.ok) {
			fprintf(stderr, "not shut down: %s\n", c.what);
			ok = false;
		}
	}
	if (!printed.empty())
		fprintf(stderr, "printed: [%s]\n", printed.c_str());
	// `_exit` skips static destructors and exit handlers, which would otherwise run in the child
	// against a core that is already shut down.
	_exit(ok ? 0 : 1);
}

// Only the exit code decides. The parent process keeps its core, as the shut-down happens in the
// child alone. GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(RegisterCoreTypesDeathTest, ShutdownReleasesEverything) {
	EXPECT_EXIT(shutdown_child(), ::testing::ExitedWithCode(0), "");
}
