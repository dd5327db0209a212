/*************************************************************************/
/*  variant_fwd.h                                                        */
/*************************************************************************/
#ifndef VARIANT_FWD_H
#define VARIANT_FWD_H

// The names of the dynamic value and its two containers, for headers that
// only declare functions taking or returning them; variant.h, array.h and
// dictionary.h have the definitions.

class Array;
class Dictionary;
class Variant;

#endif // VARIANT_FWD_H
