/*************************************************************************/
/*  ip_unix.cpp                                                          */
/*************************************************************************/
#include "drivers/unix/ip_unix.h"

#include "core/os/memory.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>

// Answers name look-ups and lists the machine's own addresses through the system's network calls,
// IPv4 only. make_default puts _create into the base class's factory pointer, so it has to run
// before an object is requested through that pointer.
IP *IP_Unix::_create() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	IP::_create = _create;
}

IP_Address IP_Unix::_resolve_hostname(const String &p_hostname) {
	// getaddrinfo rather than gethostbyname: the look-up runs outside the
	// global lock, so it must be safe to call from several threads at once.
	struct addrinfo hints;
	// getaddrinfo requires the hint fields not set here to be zero or null.
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	struct addrinfo *result = nullptr;
	if (getaddrinfo(p_hostname.utf8().get_data(), nullptr, &hints, &result) != 0 || !result) {
		ERR_PRINT("gethostbyname failed!");
		return IP_Address();
	}
	IP_Address ip;
	// Only the first result is used. The AF_INET hint makes the cast valid, and s_addr stays in
	// network byte order.
	ip.host = ((struct sockaddr_in *)result->ai_addr)->sin_addr.s_addr;
	freeaddrinfo(result);
	return ip;
}

void IP_Unix::get_local_addresses(List<IP_Address> *r_addresses) const {
	struct ifaddrs *ifap = nullptr;
	if (getifaddrs(&ifap) != 0)
		return;
	for (struct ifaddrs *ifa = ifap; ifa; ifa = ifa->ifa_next) {
		// An interface without an address has a null ifa_addr, so that test must come first.
		if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
			continue;
		IP_Address ip;
		ip.host = ((struct sockaddr_in *)ifa->ifa_addr)->sin_addr.s_addr;
		r_addresses->push_back(ip);
	}
	freeifaddrs(ifap);
}
