/*************************************************************************/
/*  resource_saver.cpp                                                   */
/*************************************************************************/
#include "core/io/resource_saver.h"

ResourceFormatSaver *ResourceSaver::saver[ResourceSaver::MAX_SAVERS];
int ResourceSaver::saver_count = 0;

void ResourceSaver::add_resource_format_saver(ResourceFormatSaver *p_format_saver) {
	ERR_FAIL_COND(saver_count >= MAX_SAVERS);
	saver[saver_count++] = p_format_saver;
}
