/*************************************************************************/
/*  packed_data_container.h                                              */
/*************************************************************************/
#ifndef PACKED_DATA_CONTAINER_H
#define PACKED_DATA_CONTAINER_H

// Arrays and dictionaries packed into one read-only block of bytes
// (PackedDataContainer, a resource), and the handle through which scripts
// walk a nested container inside such a block (PackedDataContainerRef,
// never instanced by name).

#include "core/resource.h"

class PackedDataContainer : public Resource {
	OBJ_TYPE(PackedDataContainer, Resource);

public:
	PackedDataContainer() {}
};

class PackedDataContainerRef : public Reference {
	OBJ_TYPE(PackedDataContainerRef, Reference);

public:
	PackedDataContainerRef() {}
};

#endif // PACKED_DATA_CONTAINER_H
