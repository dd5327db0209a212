/*************************************************************************/
/*  register_driver_types.cpp                                            */
/*************************************************************************/
#include "drivers/register_driver_types.h"

#include "drivers/openssl/stream_peer_openssl.h"

#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "drivers/dds/texture_loader_dds.h"
#include "drivers/etc1/image_etc.h"
#include "drivers/jpg/image_loader_jpg.h"
#include "drivers/png/register_png_driver.h"
#include "drivers/pvr/texture_loader_pvr.h"
#include "drivers/trex/regex.h"
#include "drivers/tundo/event_stream_tundo.h"
#include "drivers/webp/image_loader_webp.h"

namespace {

ResourceFormatDDS *register_driver_dds_loader = nullptr;
ResourceFormatPVR *register_driver_pvr_loader = nullptr;

// Out of the registry before deleted: the registry would otherwise keep
// asking a deleted loader.
template <class T>
void register_driver_release(T *&r_loader) {
	if (!r_loader)
		return;
	ResourceLoader::remove_resource_format_loader(r_loader);
	memdelete(r_loader);
	r_loader = nullptr;
}

} // namespace

void register_core_driver_types() {
	// The PNG loader and the WebP loader install the Image hooks (decoding
	// from memory, lossless and lossy packing, saving PNG).
	register_png_driver();
	register_webp_driver();
	register_jpg_driver();
	ObjectTypeDB::register_type<RegEx>();
}

void unregister_core_driver_types() {
	unregister_png_driver();
	unregister_webp_driver();
	unregister_jpg_driver();
}

// The sound stream loaders (Ogg Vorbis, Speex, Musepack), the TLS stream
// and the tracker-module player join these lists when they are built: the
// stream loaders first, the TLS start after the texture loaders and the
// tracker modules last.
void register_driver_types() {
	if (!register_driver_dds_loader) {
		register_driver_dds_loader = memnew(ResourceFormatDDS);
		ResourceLoader::add_resource_format_loader(register_driver_dds_loader);
	}
	if (!register_driver_pvr_loader) {
		// Its constructor installs the PVRTC hooks of Image.
		register_driver_pvr_loader = memnew(ResourceFormatPVR);
		ResourceLoader::add_resource_format_loader(register_driver_pvr_loader);
	}
	_register_etc1_compress_func();
	register_openssl();
	initialize_tundo();
}

void unregister_driver_types() {
	unregister_openssl();
	register_driver_release(register_driver_dds_loader);
	register_driver_release(register_driver_pvr_loader);
	finalize_tundo();
}
