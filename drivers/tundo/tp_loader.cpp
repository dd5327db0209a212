/*************************************************************************/
/*  tp_loader.cpp                                                        */
/*************************************************************************/
#include "drivers/tundo/tp_loader.h"

#include "core/error_macros.h"

TPLoader::Error TPLoader::check_file(TPFileAccessWrapper *file) {
	ERR_FAIL_COND_V(file->eof_reached(), FILE_CORRUPTED);
	ERR_FAIL_COND_V(file->get_error()!=TPFileAccessWrapper::OK, FILE_CORRUPTED);
	return FILE_OK;
}
