/*************************************************************************/
/*  xml_parser.h                                                         */
/*************************************************************************/
#ifndef XML_PARSER_H
#define XML_PARSER_H

// A pull parser of XML text for scripts.

#include "core/reference.h"

class XMLParser : public Reference {
	OBJ_TYPE(XMLParser, Reference);

public:
	XMLParser() {}
};

#endif // XML_PARSER_H
