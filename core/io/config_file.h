/*************************************************************************/
/*  config_file.h                                                        */
/*************************************************************************/
#ifndef CONFIG_FILE_H
#define CONFIG_FILE_H

// Sections of named values, read from and written to a text file.

#include "core/reference.h"

class ConfigFile : public Reference {
	OBJ_TYPE(ConfigFile, Reference);

public:
	ConfigFile() {}
};

#endif // CONFIG_FILE_H
