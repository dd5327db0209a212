/*************************************************************************/
/*  resource_format_xml.h                                                */
/*************************************************************************/
#ifndef RESOURCE_FORMAT_XML_H
#define RESOURCE_FORMAT_XML_H

// The loader and saver of the XML resource format.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderXML : public ResourceFormatLoader {
public:
	ResourceFormatLoaderXML() {}
};

class ResourceFormatSaverXML : public ResourceFormatSaver {
public:
	ResourceFormatSaverXML() {}
};

#endif // RESOURCE_FORMAT_XML_H
