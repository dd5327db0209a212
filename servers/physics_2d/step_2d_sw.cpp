/*************************************************************************/
/*  step_2d_sw.cpp                                                       */
/*************************************************************************/
#include "servers/physics_2d/step_2d_sw.h"

#include "core/error_macros.h"
#include "servers/physics_2d/area_2d_sw.h"

void Step2DSW::_push_island_body(Body2DSW *p_body, int &r_depth) {
	p_body->set_island_step(_step);
	island_bodies.push_back(p_body);

	// The walk reads the body across each of the body's constraints next,
	// scattered over the heap, or the constraint itself when it has no
	// body across: ask for them all at once. One line each: a body's
	// island fields are beside its mode, a constraint's bodies beside its
	// stamp. A constraint of two is taken without its line.
	const Body2DSW::IslandLinkList &links = p_body->get_island_links();
	for (size_t i = 0; i < links.size(); i++) {
		if (const Body2DSW *partner = static_cast<const Body2DSW *>(links[i].partner))
			partner->prefetch_island();
		else
			links[i].constraint->prefetch();
	}

	if (size_t(r_depth) == populate_stack.size())
		populate_stack.resize(r_depth * 2 + 8);
	p_body->set_island_depth(r_depth);
	PopulateFrame &f = populate_stack[r_depth++];
	f.body = p_body;
	f.link = 0;
	f.next_index = -1;
	f.done_serial = 0;
}

// Whether the constraint of serial p_serial between the body walked at
// the top of the stack and p_across was taken already: only they take it,
// and a body taken this step that is off the stack is done with all its
// links. The walk needs no stamp of such a constraint, nor its line.
bool Step2DSW::_taken_from(const Body2DSW *p_across, uint64_t p_serial, int p_depth) const {
	if (p_across->get_island_step() != _step)
		return false;
	const int d = p_across->get_island_depth();
	if (d < p_depth && populate_stack[d].body == p_across)
		return p_serial < populate_stack[d].done_serial;
	return true;
}

void Step2DSW::_populate_island(Body2DSW *p_body) {
	// Depth first, in the order a recursion per body would visit them.
	int depth = 0;
	_push_island_body(p_body, depth);

	while (depth > 0) {
		PopulateFrame *f = &populate_stack[depth - 1];
		const Body2DSW::IslandLinkList &links = f->body->get_island_links();
		if (f->link == links.size()) {
			depth--;
			continue;
		}

		const Body2DSW::IslandLinkList::Link &link = links[f->link];
		Constraint2DSW *c = link.constraint;
		int own = link.pos();

		if (f->next_index < 0) {
			Body2DSW *across = static_cast<Body2DSW *>(const_cast<void *>(link.partner));
			// A link made before its constraint had both bodies names none:
			// the constraint's own line says.
			if (!across && c->get_body_count() == 2)
				across = c->get_body_ptr()[1 - own];
			if (across ? _taken_from(across, link.serial(), depth) : c->get_island_step() == _step) {
				f->link++; // taken by this island already
				f->done_serial = link.serial() + 1;
				continue;
			}
			// Only a constraint with no body across is known taken by its
			// stamp; the others are by their bodies', and their lines wait
			// for their setup.
			if (!across)
				c->set_island_step(_step);
			island_constraints.push_back(c);
			f->done_serial = link.serial() + 1;
			if (across) {
				// Its one other body is at hand: done with the link.
				f->link++;
				if (across->get_island_step() != _step && across->get_mode() != Physics2DServer::BODY_MODE_STATIC && across->get_mode() != Physics2DServer::BODY_MODE_KINEMATIC)
					_push_island_body(across, depth); // may move the stack: f is stale now
				continue;
			}
			f->next_index = 0;
		}

		bool descended = false;
		while (f->next_index < c->get_body_count()) {
			int i = f->next_index++;
			if (i == own)
				continue;
			Body2DSW *n = c->get_body_ptr()[i];
			if (n->get_island_step() == _step)
				continue;
			if (n->get_mode() == Physics2DServer::BODY_MODE_STATIC || n->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC)
				continue; // they never join nor merge islands
			_push_island_body(n, depth); // may move the stack: f is stale now
			descended = true;
			break;
		}
		if (!descended) {
			f->link++;
			f->next_index = -1;
		}
	}
}

void Step2DSW::_setup_island(Constraint2DSW *const *p_first, size_t p_count, float p_delta) {
	const IslandEnd begin = solve_ends.back();
	const uint64_t run = ++_solve_run;
	bool pairs_only = true;
	// Last taken first: the order of the solve, which the results keep to.
	for (size_t k = p_count; k-- > 0;) {
		Constraint2DSW *ci = p_first[k];
		// A large island has pushed the first ones out of the cache since
		// the walk (which reads no line of a pair): ask for the lines of
		// the ones ahead while this one is set up. A contact pair's setup
		// reads the first three lines of its slot, the last only for a
		// second contact, which its count in the first line tells; the
		// bodies of the one two on, whose first line was asked for six
		// rounds ago. Asked for four rounds ahead, the pairs' lines came
		// late: the asks waited there for free fill slots.
		if (k >= 8)
			p_first[k - 8]->prefetch_lines(3);
		if (k >= 2) {
			const Constraint2DSW *next = p_first[k - 2];
			if (!next->is_contact_pair())
				next->prefetch_line(3);
			else
				static_cast<const BodyPair2DSW *>(next)->prefetch_second_contact();
			for (int b = 0; b < next->get_body_count(); b++) {
				next->get_body_ptr()[b]->prefetch_pair_setup();
			}
		}
		ci->setup(p_delta); // solve runs whatever this says
		// Nothing but its own setup decides whether a constraint idles.
		if (ci->is_idle())
			continue;
		solve_order.push_back(ci);
		solve_taken.push_back(0);
		if (!pairs_only)
			continue;
		if (!ci->is_contact_pair()) {
			pairs_only = false;
			continue;
		}
		// The pair's rows now, while its lines are in the cache.
		BodyPair2DSW *pair = static_cast<BodyPair2DSW *>(ci);
		Body2DSW *const *bodies = pair->get_body_ptr();
		uint32_t slots[2];
		for (int i = 0; i < 2; i++) {
			Body2DSW *body = bodies[i];
			if (body->get_solve_run() != run) {
				body->set_solve_slot(run, uint32_t(solve_bodies.size() - begin.bodies));
				solve_bodies.push_back(body);
			}
			slots[i] = body->get_solve_slot();
		}
		solve_taken.back() = pair->append_rows(solve_rows, slots[0], slots[1]);
	}
	pairs_only = pairs_only && solve_order.size() > begin.order;
	if (!pairs_only) {
		// Solved one constraint at a time: no rows.
		solve_rows.resize(begin.rows);
		solve_bodies.resize(begin.bodies);
	}
	solve_ends.push_back(IslandEnd{ solve_order.size(), solve_rows.size(), solve_bodies.size(), pairs_only });
}

// The pairs' contacts in the order their solves take them, so each pass
// makes the same impulses in the same order as the pairs' solves do.
void Step2DSW::_solve_rows(const IslandEnd &p_begin, const IslandEnd &p_end, int p_iterations) {
	Body2DSW *const *bodies = solve_bodies.data() + p_begin.bodies;
	const size_t body_count = p_end.bodies - p_begin.bodies;
	solve_states.clear();
	for (size_t i = 0; i < body_count; i++)
		solve_states.push_back(BodyPairSolveState(bodies[i]));

	BodyPairContactRow *rows = solve_rows.data() + p_begin.rows;
	BodyPairSolveState *states = solve_states.data();
	const size_t row_count = p_end.rows - p_begin.rows;
	for (int i = 0; i < p_iterations; i++) {
		for (size_t r = 0; r < row_count; r++) {
			BodyPairContactRow &row = rows[r];
			body_pair_solve_contact(row, row.friction, states[row.a], states[row.b]);
		}
	}

	Constraint2DSW *const *order = solve_order.data() + p_begin.order;
	const uint32_t *pair_taken = solve_taken.data() + p_begin.order;
	const size_t count = p_end.order - p_begin.order;
	size_t taken = 0;
	// The pairs are far apart in the heap and long out of the cache: ask
	// for their impulses a few pairs ahead. Which contacts made rows is
	// known from setup, so only their impulses' lines are read.
	const size_t ahead = 6;
	for (size_t k = 0; k < count; k++) {
		if (k + ahead < count)
			static_cast<const BodyPair2DSW *>(order[k + ahead])->prefetch_impulses(pair_taken[k + ahead]);
		taken += static_cast<BodyPair2DSW *>(order[k])->take_rows(rows + taken, pair_taken[k]);
	}
	for (size_t i = 0; i < body_count; i++)
		states[i].store(bodies[i]);
}

void Step2DSW::_solve_island(const IslandEnd &p_begin, const IslandEnd &p_end, int p_iterations, float p_delta) {
	if (p_end.pairs_only) {
		_solve_rows(p_begin, p_end, p_iterations);
		return;
	}
	const size_t count = p_end.order - p_begin.order;
	Constraint2DSW *const *order = solve_order.data() + p_begin.order;
	// A constraint and its bodies are a few cache lines apart in the heap:
	// asked for a few constraints early, they are there when solved.
	const size_t ahead = 4;
	for (int i = 0; i < p_iterations; i++) {
		for (size_t k = 0; k < count; k++) {
			if (k + 2 * ahead < count)
				order[k + 2 * ahead]->prefetch();
			if (k + ahead < count) {
				const Constraint2DSW *c = order[k + ahead]; // fetched a round ago
				for (int b = 0; b < c->get_body_count(); b++)
					c->get_body_ptr()[b]->prefetch_solver_state();
			}
			order[k]->solve(p_delta);
		}
	}
}

void Step2DSW::_check_suspend(size_t p_begin, size_t p_end, float p_delta) {
	bool can_sleep = true;

	Body2DSW *const *bodies = island_bodies.data();
	const size_t ahead = 8;
	for (size_t k = p_end; k-- > p_begin;) {
		if (k >= p_begin + ahead)
			bodies[k - ahead]->prefetch_sleep_state();
		Body2DSW *b = bodies[k];
		if (b->get_mode() == Physics2DServer::BODY_MODE_STATIC || b->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC)
			continue;
		// every body is tested: the test also advances its still time
		if (!b->sleep_test(p_delta))
			can_sleep = false;
	}

	for (size_t k = p_end; k-- > p_begin;) {
		Body2DSW *b = bodies[k];
		if (b->get_mode() == Physics2DServer::BODY_MODE_STATIC || b->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC)
			continue;
		if (b->is_active() == can_sleep)
			b->set_active(!can_sleep);
	}
}

void Step2DSW::step(Space2DSW *p_space, float p_delta, int p_iterations) {
	// Kinematic bodies and joints divide by the step: a step of 0, a
	// negative or a NaN one would fill the space with infinities.
	ERR_FAIL_COND(!(p_delta > 0));

	p_space->lock();
	p_space->setup();

	const SelfList<Body2DSW>::List *body_list = &p_space->get_active_body_list();

	// The list's links are in the bodies, scattered over the heap: the
	// island walk goes over the array instead and asks for bodies ahead.
	// The last step's entries are not used to ask ahead here: some of
	// those bodies may have been freed since.
	active_bodies.clear();
	for (const SelfList<Body2DSW> *b = body_list->first(); b;) {
		const SelfList<Body2DSW> *n = b->next(); // in while the forces are summed
		b->self()->integrate_forces(p_delta);
		active_bodies.push_back(b->self());
		b = n;
	}
	const size_t active_count = active_bodies.size();
	p_space->set_active_objects(int(active_count));

	island_bodies.clear();
	island_starts.clear();
	island_constraints.clear();
	constraint_starts.clear();
	area_constraints.clear();

	Body2DSW *const *active = active_bodies.data();
	for (size_t k = 0; k < active_count; k++) {
		if (k + 8 < active_count)
			active[k + 8]->prefetch_island();
		Body2DSW *body = active[k];
		if (body->get_island_step() == _step)
			continue;

		island_starts.push_back(island_bodies.size());
		const size_t constraints_before = island_constraints.size();
		_populate_island(body);
		if (island_constraints.size() > constraints_before)
			constraint_starts.push_back(constraints_before);
	}
	p_space->set_island_count(int(constraint_starts.size()));

	// The pairs of a moved area run even when the bodies they touch sleep.
	SelfList<Area2DSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		SelfList<Area2DSW> *first = aml.first();
		for (const Area2DSW::ConstraintSet::Element *E = first->self()->get_constraints().front(); E; E = E->next()) {
			Constraint2DSW *c = E->get();
			if (c->get_island_step() == _step)
				continue;
			c->set_island_step(_step);
			area_constraints.push_back(c);
		}
		if (first->in_list())
			aml.remove(first);
	}

	solve_order.clear();
	solve_taken.clear();
	solve_rows.clear();
	solve_bodies.clear();
	solve_ends.clear();
	solve_ends.push_back(IslandEnd{ 0, 0, 0, false });
	// Each area pair on its own, then the islands, the last found first.
	for (size_t i = area_constraints.size(); i-- > 0;)
		_setup_island(&area_constraints[i], 1, p_delta);
	for (size_t i = constraint_starts.size(); i-- > 0;) {
		const size_t end = i + 1 < constraint_starts.size() ? constraint_starts[i + 1] : island_constraints.size();
		_setup_island(island_constraints.data() + constraint_starts[i], end - constraint_starts[i], p_delta);
	}

	for (size_t i = 1; i < solve_ends.size(); i++)
		_solve_island(solve_ends[i - 1], solve_ends[i], p_iterations, p_delta);

	// The list is as it was when the forces were summed, in the same
	// order as the array, which says what is ahead (a hint only: were the
	// two to differ, the list is what runs).
	// The pairs the moves make and end enter the bodies' island links
	// together, after the moves (nothing reads the links in between).
	p_space->hold_island_links();
	size_t k = 0;
	for (const SelfList<Body2DSW> *b = body_list->first(); b; k++) {
		if (k + 4 < active_count)
			active[k + 4]->prefetch_integration();
		const SelfList<Body2DSW> *n = b->next(); // a stopped kinematic body leaves the list
		b->self()->integrate_velocities(p_delta);
		b = n;
	}
	p_space->release_island_links();

	// The last island walked first, each one's bodies from the last taken:
	// the order in which bodies leave and join the active list.
	for (size_t i = island_starts.size(); i-- > 0;)
		_check_suspend(island_starts[i], i + 1 < island_starts.size() ? island_starts[i + 1] : island_bodies.size(), p_delta);

	p_space->update();
	p_space->unlock();
	_step++;
}
