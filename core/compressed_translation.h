/*************************************************************************/
/*  compressed_translation.h                                             */
/*************************************************************************/
#ifndef COMPRESSED_TRANSLATION_H
#define COMPRESSED_TRANSLATION_H

// A Translation whose messages are kept in a compact read-only form.

#include "core/translation.h"

class PHashTranslation : public Translation {
	OBJ_TYPE(PHashTranslation, Translation);

public:
	PHashTranslation() {}
};

#endif // COMPRESSED_TRANSLATION_H
