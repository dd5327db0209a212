/*************************************************************************/
/*  space_scene_fixture.h                                                */
/*************************************************************************/
// A space with its own area, its shapes in a table the queries look them up
// in, and helpers that place bodies and areas with one shape each, as the
// server would: each object has its own RID, and everything is taken out of
// the space and freed in the server's order at the end.

#ifndef VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_SCENE_FIXTURE_H
#define VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_SCENE_FIXTURE_H

#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"
#include "space_test_fixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Records every call made on it by name (method, arguments) and runs
/// on_call, if set, inside each call.
class SpaceSceneReceiver : public Object {
public:
	struct Call {
		std::string method;
		std::vector<Variant> args;
	};
	std::vector<Call> calls;
	std::function<void(const Call &)> on_call;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		Call c;
		c.method = String(p_method).utf8().get_data();
		for (int i = 0; i < p_argcount; i++)
			c.args.push_back(*p_args[i]);
		calls.push_back(c);
		r_error.error = Variant::CallError::CALL_OK;
		if (on_call)
			on_call(calls.back());
		return Variant();
	}
};

class SpaceSceneBase : public SpaceTestBase {
protected:
	typedef Physics2DServer PS;

	RID_Owner<Shape2DSW> shape_table;
	RID_Owner<CollisionObject2DSW> object_table;
	std::vector<std::unique_ptr<Shape2DSW>> shapes;
	std::vector<std::unique_ptr<CollisionObject2DSW>> objects;
	Physics2DDirectBodyStateSW *body_state = nullptr;
	Step2DSW stepper;

	/// Gravity p_gravity along +y (down), no damping.
	void setup_scene(real_t p_gravity) {
		make_default_area(p_gravity, Vector2(0, 1));
		def_area->set_self(object_table.make_rid(def_area));
		Physics2DDirectSpaceStateSW::shape_owner = &shape_table;
		body_state = memnew(Physics2DDirectBodyStateSW);
	}

	void TearDown() override {
		for (std::unique_ptr<CollisionObject2DSW> &o : objects)
			o->set_space(nullptr);
		for (std::unique_ptr<CollisionObject2DSW> &o : objects) {
			while (o->get_shape_count())
				o->remove_shape(0);
		}
		objects.clear();
		shapes.clear();
		Physics2DDirectSpaceStateSW::shape_owner = nullptr;
		if (body_state)
			memdelete(body_state);
		SpaceTestBase::TearDown();
	}

	template <class S>
	S *make_shape(const Variant &p_data) {
		S *s = new S;
		s->set_data(p_data);
		shapes.emplace_back(s);
		return s;
	}
	RectangleShape2DSW *box(real_t p_half_w, real_t p_half_h) { return make_shape<RectangleShape2DSW>(Vector2(p_half_w, p_half_h)); }
	CircleShape2DSW *circle(real_t p_radius) { return make_shape<CircleShape2DSW>(p_radius); }
	/// The RID the queries name p_shape by.
	RID shape_rid(Shape2DSW *p_shape) {
		RID rid = shape_table.make_rid(p_shape);
		p_shape->set_self(rid);
		return rid;
	}

	Body2DSW *add_body(PS::BodyMode p_mode, Shape2DSW *p_shape, const Vector2 &p_pos, real_t p_rotation = 0) {
		Body2DSW *b = new Body2DSW;
		objects.emplace_back(b);
		b->set_self(object_table.make_rid(b));
		b->set_mode(p_mode);
		if (p_shape)
			b->add_shape(p_shape);
		b->set_state(PS::BODY_STATE_TRANSFORM, Matrix32(p_rotation, p_pos));
		b->set_space(space);
		return b;
	}

	Area2DSW *add_area(Shape2DSW *p_shape, const Vector2 &p_pos) {
		Area2DSW *a = new Area2DSW;
		objects.emplace_back(a);
		a->set_self(object_table.make_rid(a));
		a->add_shape(p_shape);
		a->set_space(space);
		a->set_transform(Matrix32(0, p_pos)); // a moved area's pairs run at the next step
		return a;
	}

	/// Takes the object out of the space and frees it, as the server does.
	void free_object(CollisionObject2DSW *p_object) {
		p_object->set_space(nullptr);
		while (p_object->get_shape_count())
			p_object->remove_shape(0);
		for (size_t i = 0; i < objects.size(); i++) {
			if (objects[i].get() == p_object) {
				objects.erase(objects.begin() + i);
				break;
			}
		}
	}

	void step(int p_count, float p_delta = 1.0f / 60.0f) {
		for (int i = 0; i < p_count; i++)
			stepper.step(space, p_delta, 8);
	}
};

// A constraint of one body that asks for nothing: an island that holds one
// is no longer contact pairs only, so its pairs solve one by one, each
// through its own solve, instead of as the stepper's rows.
class IdleConstraint : public Constraint2DSW {
	Body2DSW *body[1];

public:
	bool setup(float) override { return false; }
	void solve(float) override {}
	explicit IdleConstraint(Body2DSW *p_body) :
			Constraint2DSW(body, 1) {
		body[0] = p_body;
		p_body->add_constraint(this, 0);
	}
	~IdleConstraint() override { body[0]->remove_constraint(this); }
};

// The contact points of the touching pairs among p_bodies, each pair
// counted once (from the body it holds first).
inline int touching_contact_points(const std::vector<Body2DSW *> &p_bodies) {
	int points = 0;
	for (const Body2DSW *b : p_bodies) {
		for (const Body2DSW::ConstraintMap::Element *E = b->get_constraint_map().front(); E; E = E->next()) {
			const BodyPair2DSW *pair = dynamic_cast<const BodyPair2DSW *>(E->key().constraint);
			if (pair && E->value() == 0 && pair->is_colliding())
				points += pair->get_contact_count();
		}
	}
	return points;
}

// Every body's transform, linear and angular velocity, as their bits.
inline std::vector<uint32_t> body_state_bits(const std::vector<Body2DSW *> &p_bodies) {
	std::vector<uint32_t> bits;
	for (const Body2DSW *b : p_bodies) {
		const Matrix32 &t = b->get_transform();
		const real_t values[] = { t.elements[0].x, t.elements[0].y, t.elements[1].x, t.elements[1].y, t.elements[2].x, t.elements[2].y,
			b->get_linear_velocity().x, b->get_linear_velocity().y, b->get_angular_velocity() };
		for (real_t v : values) {
			uint32_t word;
			memcpy(&word, &v, sizeof(word));
			bits.push_back(word);
		}
	}
	return bits;
}

#endif // VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_SCENE_FIXTURE_H
