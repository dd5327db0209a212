/*************************************************************************/
/*  ip_unix.h                                                            */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_IP_UNIX_H
#define VARLO_DRIVERS_UNIX_IP_UNIX_H

// The POSIX host-name resolver.
// The platform's core initialization installs it with make_default, so
// that IP::create() answers with one of these.

#include "core/io/ip.h"

class IP_Unix : public IP {
	OBJ_TYPE(IP_Unix, IP);

	static IP *_create();

protected:
	virtual IP_Address _resolve_hostname(const String &p_hostname) override;

public:
	virtual void get_local_addresses(List<IP_Address> *r_addresses) const override;

	// Makes this class the one IP::create() builds.
	static void make_default();

	IP_Unix() {}
};

#endif // VARLO_DRIVERS_UNIX_IP_UNIX_H
