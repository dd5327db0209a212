/*************************************************************************/
/*  scenario_fx.cpp                                                      */
/*************************************************************************/
#include "scene/3d/scenario_fx.h"

#include "core/object_type_db.h"
#include "scene/resources/world.h"

// Writes the node's environment into the World's single environment slot and takes it out again.
// Entering the world, or set_environment inside it, installs a valid one; leaving or replacing
// clears the slot.
void WorldEnvironment::_install() {
	Ref<World> w = get_world();
	if (w->get_environment().is_valid())
		WARN_PRINT("World already has an environment (Another WorldEnvironment?), overriding.");
	w->set_environment(environment);
}

void WorldEnvironment::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			if (environment.is_valid())
				_install();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// Clears the slot just when it still holds this node's environment, so one installed
			// later by another node survives.
			if (environment.is_valid() && get_world()->get_environment() == environment)
				get_world()->set_environment(Ref<Environment>());
		} break;
	}
}

void WorldEnvironment::set_environment(const Ref<Environment> &p_environment) {
	// Runs before the member changes, as it compares with the old value; with the slot emptied
	// first, swapping the node's own environment raises no warning in _install.
	if (is_inside_world() && environment.is_valid() && get_world()->get_environment() == environment)
		get_world()->set_environment(Ref<Environment>());
	environment = p_environment;
	if (is_inside_world() && environment.is_valid())
		_install();
}

void WorldEnvironment::_bind_methods() {
	ObjectTypeDB::bind_method("set_environment", &WorldEnvironment::set_environment);
	ObjectTypeDB::bind_method("get_environment:Environment", &WorldEnvironment::get_environment);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
}
