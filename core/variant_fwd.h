/*************************************************************************/
/*  variant_fwd.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_FWD_H
#define VARLO_CORE_VARIANT_FWD_H

// The names of the dynamic value and its two containers, for headers that
// only declare functions taking or returning them; variant.h, array.h and
// dictionary.h have the definitions.

class Array;
class Dictionary;
class Variant;

#endif // VARLO_CORE_VARIANT_FWD_H
