/*************************************************************************/
/*  step_sw.cpp                                                          */
/*************************************************************************/
#include "servers/physics/step_sw.h"

#include "core/error_macros.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"

#include <cstdint>

void StepSW::_push_island_body(BodySW *p_body, BodySW **p_island, int &r_depth) {
	p_body->set_island_step(_step);
	p_body->set_island_next(*p_island);
	*p_island = p_body;

	// The walk reads the bodies its first links name next.
	const BodySW::IslandLinkList &links = p_body->get_island_links();
	const size_t link_count = links.size();
	for (size_t i = 0; i < link_count && i < 2; i++) {
		if (const BodySW *other = links[i].other)
			other->prefetch_island();
	}

	if (size_t(r_depth) == populate_stack.size())
		populate_stack.resize(r_depth * 2 + 8);
	PopulateFrame &f = populate_stack[r_depth++];
	f.body = p_body;
	f.links = link_count ? &links[0] : nullptr;
	f.link_count = link_count;
	f.link = 0;
	f.next_index = -1;
}

void StepSW::_populate_island(BodySW *p_body, BodySW **p_island) {
	// Depth first, in the order a recursion per body would visit them. A
	// constraint of two bodies is followed through the links alone (the
	// constraint itself is read first by its setup): each body's walk takes
	// its links in creation order, so such a constraint was taken already
	// exactly when the other body's walk of this step has reached it, which
	// the serial that walk is at tells (the highest once it is done). Any
	// other constraint carries its own mark, which the moved areas read.
	int depth = 0;
	_push_island_body(p_body, p_island, depth);

	while (depth > 0) {
		PopulateFrame *f = &populate_stack[depth - 1];
		const BodySW::IslandLinkList::Link *const links = f->links;
		if (f->link == f->link_count) {
			f->body->set_island_walk_serial(UINT64_MAX);
			depth--;
			continue;
		}

		const BodySW::IslandLinkList::Link &link = links[f->link];
		ConstraintSW *c = link.constraint;

		if (BodySW *n = link.other) {
			// The body of a link a little further down is read soon.
			if (f->link + 2 < f->link_count) {
				const BodySW::IslandLinkList::Link &later = links[f->link + 2];
				if (const BodySW *ahead = later.other) {
					ahead->prefetch_island();
					if (later.idle_pair)
						ahead->prefetch_apart_test();
				}
			}
			f->link++;
			f->body->set_island_walk_serial(link.serial);
			bool reached = n->get_island_step() == _step;
			if (reached && n != f->body && n->get_island_walk_serial() >= link.serial)
				continue; // taken by this island already
			island_took = true;
			// A pair of balls that keeps nothing and is plainly apart is
			// set up to no end: most pairs of a heap of balls are such.
			if (!link.idle_pair || !BodyPairSW::single_spheres_plainly_apart(f->body, n))
				taken.push_back(c);
			if (reached)
				continue;
			if (n->get_mode() == PhysicsServer::BODY_MODE_STATIC || n->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC)
				continue; // they never join nor merge islands
			_push_island_body(n, p_island, depth); // may move the stack: f is stale now
			continue;
		}

		int own = link.pos;
		if (f->next_index < 0) {
			if (c->get_island_step() == _step) {
				f->link++; // taken by this island already
				continue;
			}
			c->set_island_step(_step);
			island_took = true;
			taken.push_back(c);
			f->next_index = 0;
		}

		bool descended = false;
		while (f->next_index < c->get_body_count()) {
			int i = f->next_index++;
			if (i == own)
				continue;
			BodySW *n = c->get_body_ptr()[i];
			if (n->get_island_step() == _step)
				continue;
			if (n->get_mode() == PhysicsServer::BODY_MODE_STATIC || n->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC)
				continue; // they never join nor merge islands
			_push_island_body(n, p_island, depth); // may move the stack: f is stale now
			descended = true;
			break;
		}
		if (!descended) {
			f->link++;
			f->next_index = -1;
		}
	}
}

void StepSW::_setup_island(size_t p_start, size_t p_end, float p_delta) {
	// A constraint whose setup found nothing to do solves nothing (a contact
	// pair whose shapes are apart, an area pair), yet in a heap of boxes
	// most broad-phase pairs are such, and every pass walked them all:
	// leave them out of the run the passes walk. The rest keep their order.
	// The walk read no constraint of two bodies, so each one is a miss
	// here, and its bodies another, and their shape records a third: ask
	// for the constraint's head three rounds ahead, its bodies and the rest
	// of what its solve reads (points kept from the last step) two rounds
	// ahead, reading the head asked for a round before, and their shapes a
	// round ahead, reading the bodies. Most pairs keep no point, and their
	// setup reads the head alone.
	ConstraintSW *const *run = taken.data();
	const size_t ahead = 3;
	bool only_pairs = true;
	pair_rows.begin_island();
	for (size_t k = p_end; k > p_start && k + 3 * ahead > p_end;)
		run[--k]->prefetch_lines(3); // those the loop asks for no more
	for (size_t k = p_end; k > p_start;) {
		k--;
		if (k >= p_start + 3 * ahead)
			run[k - 3 * ahead]->prefetch_bytes(0, ConstraintSW::SETUP_HEAD_BYTES);
		if (k >= p_start + 2 * ahead) {
			const ConstraintSW *c = run[k - 2 * ahead];
			c->prefetch_bytes(ConstraintSW::SETUP_HEAD_BYTES, c->get_solve_lines() * 64);
			for (int b = 0; b < c->get_body_count(); b++) {
				if (const BodySW *body = c->get_body_ptr()[b])
					body->prefetch_setup_state();
			}
		}
		if (k >= p_start + ahead) {
			const ConstraintSW *c = run[k - ahead];
			for (int b = 0; b < c->get_body_count(); b++) {
				if (const BodySW *body = c->get_body_ptr()[b])
					body->prefetch_first_shape();
			}
		}
		ConstraintSW *c = run[k];
		if (c->setup(p_delta)) {
			acting.push_back({ c, c->get_solve_lines() });
			if (!use_rows)
				continue;
			if (c->is_contact_pair() && c->get_priority() == 1)
				pair_rows.add(static_cast<BodyPairSW *>(c));
			else
				only_pairs = false;
		}
	}
	acting_ends.push_back(acting.size());
	pairs_only.push_back(use_rows && only_pairs);
}

void StepSW::_solve_island(Acting *p_island, size_t p_count, int p_iterations, float p_delta) {
	// A constraint of priority p takes part in p passes; the lower ones drop
	// out after their last pass, the others keeping their order. Joint
	// priorities are capped when set, so the passes are bounded. A
	// constraint and its bodies are a few cache lines apart in the heap,
	// and asked for a few constraints early they are there when solved.
	const size_t ahead = 4;
	int current_priority = 1;
	size_t count = p_count;
	while (count > 0) {
		const Acting *order = p_island;
		for (int i = 0; i < p_iterations; i++) {
			for (size_t k = 0; k < count; k++) {
				if (k + 2 * ahead < count)
					order[k + 2 * ahead].constraint->prefetch_lines(order[k + 2 * ahead].lines);
				if (k + ahead < count) {
					const ConstraintSW *c = order[k + ahead].constraint; // fetched a round ago
					for (int b = 0; b < c->get_body_count(); b++) {
						if (const BodySW *body = c->get_body_ptr()[b])
							body->prefetch_solver_state();
					}
				}
				order[k].constraint->solve(p_delta);
			}
		}
		current_priority++;

		size_t kept = 0;
		for (size_t k = 0; k < count; k++) {
			if (order[k].constraint->get_priority() >= current_priority)
				p_island[kept++] = order[k];
		}
		count = kept;
	}
}

void StepSW::_check_suspend(BodySW *p_island, float p_delta) {
	bool can_sleep = true;

	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() == PhysicsServer::BODY_MODE_STATIC || b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC)
			continue;
		// every body is tested: the test also advances its still time
		if (!b->sleep_test(p_delta))
			can_sleep = false;
	}

	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() == PhysicsServer::BODY_MODE_STATIC || b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC)
			continue;
		if (b->is_active() == can_sleep)
			b->set_active(!can_sleep);
	}
}

void StepSW::step(SpaceSW *p_space, float p_delta, int p_iterations) {
	// Kinematic bodies and joints divide by the step: a step of 0, a
	// negative or a NaN one would fill the space with infinities.
	ERR_FAIL_COND(!(p_delta > 0));

	p_space->lock();
	p_space->setup();

	const SelfList<BodySW>::List *body_list = &p_space->get_active_body_list();

	int active_count = 0;
	for (const SelfList<BodySW> *b = body_list->first(); b; b = b->next()) {
		b->self()->integrate_forces(p_delta);
		active_count++;
	}
	p_space->set_active_objects(active_count);

	BodySW *island_list = nullptr;
	int island_count = 0;
	taken.clear();
	taken_starts.clear();

	active_bodies.clear();
	for (const SelfList<BodySW> *b = body_list->first(); b; b = b->next()) {
		BodySW *body = b->self();
		active_bodies.push_back(body);
		if (body->get_island_step() == _step)
			continue;

		BodySW *island = nullptr;
		size_t start = taken.size();
		island_took = false;
		_populate_island(body, &island);

		island->set_island_list_next(island_list);
		island_list = island;

		if (island_took)
			island_count++;
		if (taken.size() > start)
			taken_starts.push_back(start);
	}
	p_space->set_island_count(island_count);

	// The pairs of a moved area run even when the bodies they touch sleep.
	SelfList<AreaSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		SelfList<AreaSW> *first = aml.first();
		for (ConstraintSW *c : first->self()->get_constraints()) {
			if (c->get_island_step() == _step)
				continue;
			c->set_island_step(_step);
			taken_starts.push_back(taken.size());
			taken.push_back(c);
		}
		if (first->in_list())
			aml.remove(first);
	}

	// Islands are set up and solved last taken first.
	acting.clear();
	acting_ends.clear();
	pair_rows.clear();
	pairs_only.clear();
	for (size_t i = taken_starts.size(); i > 0; i--)
		_setup_island(taken_starts[i - 1], i == taken_starts.size() ? taken.size() : taken_starts[i], p_delta);

	for (size_t i = 0, start = 0; i < acting_ends.size(); start = acting_ends[i++]) {
		if (acting_ends[i] == start)
			continue;
		if (pairs_only[i]) {
			// Each of its pairs has priority 1: the passes alone.
			pair_rows.solve_island(i, p_iterations);
			row_islands++;
		} else {
			_solve_island(acting.data() + start, acting_ends[i] - start, p_iterations, p_delta);
		}
	}

	// The bodies of the active list, from the array the island loop made:
	// integrating a body takes out of the list only that body (a stopped
	// kinematic one) and adds only at its front (a woken body, which the
	// list's own walk would not reach either), so the array holds the same
	// bodies in the same order, and it names the bodies a few places ahead
	// to ask for while one is integrated, where the list is a miss a body.
	BodySW *const *integrated = active_bodies.data();
	const size_t integrated_count = active_bodies.size();
	const size_t integrate_ahead = 3;
	for (size_t i = 0; i < integrated_count; i++) {
		if (i + integrate_ahead < integrated_count)
			integrated[i + integrate_ahead]->prefetch_integration();
		integrated[i]->integrate_velocities(p_delta);
	}

	for (BodySW *bi = island_list; bi; bi = bi->get_island_list_next())
		_check_suspend(bi, p_delta);

	p_space->update();
	p_space->unlock();
	_step++;
}
