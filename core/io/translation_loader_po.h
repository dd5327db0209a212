/*************************************************************************/
/*  translation_loader_po.h                                              */
/*************************************************************************/
#ifndef TRANSLATION_LOADER_PO_H
#define TRANSLATION_LOADER_PO_H

// The loader of gettext PO files into translations.

#include "core/io/resource_loader.h"

class TranslationLoaderPO : public ResourceFormatLoader {
public:
	TranslationLoaderPO() {}
};

#endif // TRANSLATION_LOADER_PO_H
