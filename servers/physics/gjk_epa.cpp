/*************************************************************************/
/*  gjk_epa.cpp                                                          */
/*************************************************************************/
// GJK keeps a simplex of one to four points of A - B and moves it toward
// the origin: each step adds the support point against the current closest
// point and keeps only the sub-simplex nearest the origin. It ends when
// the origin is inside (a tetrahedron holds it, or the closest point is
// within 1e-4), when the lower bound of the distance meets the upper one,
// on a repeated support point or a degenerate simplex, or at 128 steps.
//
// EPA starts from a tetrahedron around the origin and pushes out the face
// nearest the origin until the new support point lies within 1e-4 of it;
// that face's normal and distance are the penetration. 64 vertices, 128
// faces, both pools fixed.
#include "servers/physics/gjk_epa.h"

#include "core/math/math_funcs.h"

namespace GjkEpa2 {

typedef unsigned int U;
typedef unsigned char U1;

static const U GJK_MAX_ITERATIONS = 128;
static const real_t GJK_ACCURARY = 0.0001;
static const real_t GJK_MIN_DISTANCE = 0.0001;
// Compared with a squared length, so support points closer than 0.01 count as the same point.
static const real_t GJK_DUPLICATED_EPS = 0.0001;
// With these three at zero, only exactly flat simplices (or NaN sizes) fail the tests in
// projectorigin, which then returns -1.
static const real_t GJK_SIMPLEX2_EPS = 0.0;
static const real_t GJK_SIMPLEX3_EPS = 0.0;
static const real_t GJK_SIMPLEX4_EPS = 0.0;

static const real_t EPA_ACCURACY = 0.0001;
static const real_t EPA_PLANE_EPS = 0.00001;
static const real_t EPA_INSIDE_EPS = 0.01;
// Vertices added by EPA only; the four of the starting tetrahedron stay in the GJK object's store.
static const U EPA_MAX_VERTICES = 64;
// A closed triangle hull of 4 + n vertices has 4 + 2n faces, so 62 added vertices that all stay on
// the hull already fill the 128 slots. newface must therefore cope with an empty stock.
static const U EPA_MAX_FACES = EPA_MAX_VERTICES * 2;
// Keeps the pass counter within the unsigned char of sFace::pass, where 0 means not visited yet.
// The vertex pool ends the loop well before this.
static const U EPA_MAX_ITERATIONS = 255;

struct sResults {
	enum eStatus {
		Separated, // shapes don't penetrate
		Penetrating, // shapes are penetrating
		GJK_Failed, // GJK phase fail, no big issue, shapes are probably just 'touching'
		EPA_Failed // EPA phase fail, bigger problem, need to save parameters, and debug
	} status;

	// World points, [0] on the first shape and [1] on the second.
	Vector3 witnesses[2];
	Vector3 normal;
	// Negative for a penetration, where it is minus the depth. In both uses witnesses[0] -
	// witnesses[1] equals normal * distance, up to rounding, except that Distance leaves the
	// normal unscaled for gaps of 1e-4 or less.
	real_t distance;

	sResults() {
		witnesses[0] = Vector3();
		witnesses[1] = Vector3();
		normal = Vector3();
	}
};

// The support mapping of A - B, in world space.
struct MinkowskiDiff {
	const ShapeSW *m_shapes[2];

	Transform transform_A;
	Transform transform_B;

	inline Vector3 Support0(const Vector3 &d) const {
		// The direction goes into the shape's own space and is normalized again, as a scaled basis
		// would change its length; the point found comes back to world space.
		return transform_A.xform(m_shapes[0]->get_support(transform_A.basis.xform_inv(d).normalized()));
	}

	inline Vector3 Support1(const Vector3 &d) const {
		return transform_B.xform(m_shapes[1]->get_support(transform_B.basis.xform_inv(d).normalized()));
	}

	inline Vector3 Support(const Vector3 &d) const {
		// The farthest point of A - B along d takes A's farthest along d and B's farthest along
		// -d. With A spanning 0 to 1 on x and B 3 to 5, d = (1, 0, 0) gives 1 - 3 = -2, the upper
		// end of A - B's range of -5 to -2.
		return (Support0(d) - Support1(-d));
	}

	// Support point of one shape alone: index 0 is A, any other value B. The caller must negate d
	// for B itself to match the difference form.
	inline Vector3 Support(const Vector3 &d, U index) const {
		if (index) {
			return (Support1(d));
		} else {
			return (Support0(d));
		}
	}
};

typedef MinkowskiDiff tShape;

static inline real_t vec3_dot(const Vector3 &a, const Vector3 &b) {
	return a.dot(b);
}

static inline Vector3 vec3_cross(const Vector3 &a, const Vector3 &b) {
	return a.cross(b);
}

// ---- GJK ------------------------------------------------------------------

struct GJK {
	// A vertex of A - B: the unit direction d that was searched and the support point w it gave.
	// Keeping d lets the points on each shape be found again once the search is over.
	struct sSV {
		Vector3 d, w;
	};
	// Up to four vertices with their weights p. The vertices are borrowed from m_store; in a
	// reduced simplex the weights sum to 1 and give the point nearest the origin.
	struct sSimplex {
		sSV *c[4];
		real_t p[4];
		U rank;
	};
	struct eStatus {
		enum _ {
			Valid,
			Inside,
			Failed
		};
	};

	tShape m_shape;
	// The point of the current simplex nearest the origin, so its length is an upper bound of the
	// distance.
	Vector3 m_ray;
	real_t m_distance;
	// Two simplices used in turn: a step reads one while writing its reduced form to the other,
	// and m_current tells which is live.
	sSimplex m_simplices[2];
	sSV m_store[4];
	// Stack of unused m_store slots. Between steps the live simplex's rank plus m_nfree is 4, so a
	// vertex has to be given back before a full simplex can take another.
	sSV *m_free[4];
	U m_nfree;
	U m_current;
	sSimplex *m_simplex;
	eStatus::_ m_status;

	GJK() {
		Initialize();
	}

	void Initialize() {
		m_ray = Vector3(0, 0, 0);
		m_nfree = 0;
		m_status = eStatus::Failed;
		m_current = 0;
		m_distance = 0;
	}

	// Runs the search from the direction -guess and leaves the final simplex in m_simplex. Valid
	// means apart, with m_distance set; Inside means touching or overlapping. The simplex points
	// into this object's own store, so the object must outlive its users.
	eStatus::_ Evaluate(const tShape &shapearg, const Vector3 &guess) {
		U iterations = 0;
		real_t sqdist = 0;
		real_t alpha = 0;
		Vector3 lastw[4];
		U clastw = 0;

		// Initialize solver
		m_free[0] = &m_store[0];
		m_free[1] = &m_store[1];
		m_free[2] = &m_store[2];
		m_free[3] = &m_store[3];
		m_nfree = 4;
		m_current = 0;
		m_status = eStatus::Valid;
		m_shape = shapearg;
		m_distance = 0;

		// Initialize simplex
		m_simplices[0].rank = 0;
		m_ray = guess;
		const real_t sqrl = m_ray.length_squared();
		// getsupport divides by the direction's length, so a zero guess, as from two shapes with
		// the same origin, needs a fixed axis instead.
		appendvertice(m_simplices[0], sqrl > 0 ? -m_ray : Vector3(1, 0, 0));
		m_simplices[0].p[0] = 1;
		m_ray = m_simplices[0].c[0]->w;
		sqdist = sqrl;
		// All four entries are filled so that the duplicate test below never reads an unset point.
		lastw[0] = lastw[1] = lastw[2] = lastw[3] = m_ray;

		// Loop
		do {
			const U next = 1 - m_current;
			sSimplex &cs = m_simplices[m_current];
			sSimplex &ns = m_simplices[next];

			// Check zero
			const real_t rl = m_ray.length();
			// Tested before a vertex is appended: the simplex stays whole, and neither getsupport
			// nor the omega division meets a zero length. The rank can still be 1 here, which EPA
			// answers with its fallback.
			if (rl < GJK_MIN_DISTANCE) { // touching or inside
				m_status = eStatus::Inside;
				break;
			}

			// Append new vertex in -'v' direction
			appendvertice(cs, -m_ray);
			const Vector3 &w = cs.c[cs.rank - 1]->w;
			bool found = false;
			for (U i = 0; i < 4; ++i) {
				if ((w - lastw[i]).length_squared() < GJK_DUPLICATED_EPS) {
					found = true;
					break;
				}
			}

			if (found) { // return old simplex
				// Only the vertex just appended is dropped. The older ones still carry the weights
				// that produced m_ray, so the simplex and m_ray keep matching.
				removevertice(m_simplices[m_current]);
				break;
			} else { // update lastw
				// A ring of the last four points rather than just the last one, so a search
				// cycling among a few vertices is also caught.
				lastw[clastw = (clastw + 1) & 3] = w;
			}

			// Check for termination
			const real_t omega = vec3_dot(m_ray, w) / rl;
			alpha = MAX(omega, alpha);
			if (((rl - alpha) - (GJK_ACCURARY * rl)) <= 0) { // return old simplex
				removevertice(m_simplices[m_current]);
				break;
			}

			// Reduce simplex
			real_t weights[4];
			U mask = 0;
			switch (cs.rank) {
				case 2:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, weights, mask);
					break;
				case 3:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, weights, mask);
					break;
				case 4:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, cs.c[3]->w, weights, mask);
					break;
			}

			if (sqdist >= 0) { // valid
				ns.rank = 0;
				m_ray = Vector3(0, 0, 0);
				m_current = next;
				for (U i = 0, ni = cs.rank; i < ni; ++i) {
					// Bit i of mask says that vertex i supports the nearest point. The others go
					// back to the free stack, which leaves room for the next append.
					if (mask & (1 << i)) {
						ns.c[ns.rank] = cs.c[i];
						ns.p[ns.rank++] = weights[i];
						m_ray += cs.c[i]->w * weights[i];
					} else {
						m_free[m_nfree++] = cs.c[i];
					}
				}
				// All four vertices are needed only when the origin lies within the tetrahedron.
				if (mask == 15) {
					m_status = eStatus::Inside;
				}
			} else { // return old simplex (also when the projection is NaN)
				removevertice(m_simplices[m_current]);
				break;
			}

			m_status = ((++iterations) < GJK_MAX_ITERATIONS) ? m_status : eStatus::Failed;
		} while (m_status == eStatus::Valid);

		m_simplex = &m_simplices[m_current];

		switch (m_status) {
			case eStatus::Valid:
				m_distance = m_ray.length();
				break;
			case eStatus::Inside:
				m_distance = 0;
				break;
			default: {
			}
		}
		return m_status;
	}

	// Grows a simplex of rank 2 to 4 to a tetrahedron of non-zero volume,
	// trying the directions that can add a dimension; on failure the
	// simplex is as it was.
	bool EncloseOrigin() {
		switch (m_simplex->rank) {
			case 2: {
				// Any direction across the segment may add a dimension. For d = (1, 0, 0) the x
				// axis gives a zero cross product and is skipped, while y gives (0, 0, 1). Both
				// signs are tried, since the shape may be flat on one side.
				const Vector3 d = m_simplex->c[1]->w - m_simplex->c[0]->w;
				for (U i = 0; i < 3; ++i) {
					Vector3 axis = Vector3(0, 0, 0);
					axis[i] = 1;
					const Vector3 p = vec3_cross(d, axis);
					if (p.length_squared() > 0) {
						appendvertice(*m_simplex, p);
						if (EncloseOrigin()) {
							return true;
						}
						removevertice(*m_simplex);
						appendvertice(*m_simplex, -p);
						if (EncloseOrigin()) {
							return true;
						}
						removevertice(*m_simplex);
					}
				}
			} break;
			case 3: {
				const Vector3 n = vec3_cross(m_simplex->c[1]->w - m_simplex->c[0]->w,
						m_simplex->c[2]->w - m_simplex->c[0]->w);
				if (n.length_squared() > 0) {
					appendvertice(*m_simplex, n);
					if (EncloseOrigin()) {
						return true;
					}
					// The failed vertex must go before the opposite one is tried: at rank 4 the
					// free stack is empty.
					removevertice(*m_simplex);
					appendvertice(*m_simplex, -n);
					if (EncloseOrigin()) {
						return true;
					}
					removevertice(*m_simplex);
				}
			} break;
			case 4: {
				if (Math::abs(det(m_simplex->c[0]->w - m_simplex->c[3]->w,
							m_simplex->c[1]->w - m_simplex->c[3]->w,
							m_simplex->c[2]->w - m_simplex->c[3]->w)) > 0) {
					return true;
				}
			} break;
		}
		return false;
	}

	// The direction must not be zero. It is stored at unit length, the form in which Distance and
	// Penetration use it again.
	void getsupport(const Vector3 &d, sSV &sv) const {
		sv.d = d / d.length();
		sv.w = m_shape.Support(sv.d);
	}

	void removevertice(sSimplex &simplex) {
		m_free[m_nfree++] = simplex.c[--simplex.rank];
	}

	void appendvertice(sSimplex &simplex, const Vector3 &v) {
		simplex.p[simplex.rank] = 0;
		simplex.c[simplex.rank] = m_free[--m_nfree];
		getsupport(v, *simplex.c[simplex.rank++]);
	}

	// Triple product a . (b x c), six times the signed volume of the tetrahedron that the three
	// edge vectors span.
	static real_t det(const Vector3 &a, const Vector3 &b, const Vector3 &c) {
		return (a.y * b.z * c.x + a.z * b.x * c.y -
				a.x * b.z * c.y - a.y * b.x * c.z +
				a.x * b.y * c.z - a.z * b.y * c.x);
	}

	// Nearest point to the origin on a segment: returns its squared distance, the weights in w and
	// the vertices used as bits in m, or -1 for a segment without length. For a = (-1, 1, 0) and b
	// = (3, 1, 0), t is 4 / 16 = 0.25, so the weights are 0.75 and 0.25, m is 3 and the result 1.
	static real_t projectorigin(const Vector3 &a, const Vector3 &b, real_t *w, U &m) {
		const Vector3 d = b - a;
		const real_t l = d.length_squared();
		if (l > GJK_SIMPLEX2_EPS) {
			const real_t t(l > 0 ? -vec3_dot(a, d) / l : 0);
			if (t >= 1) {
				w[0] = 0;
				w[1] = 1;
				m = 2;
				return (b.length_squared());
			} else if (t <= 0) {
				w[0] = 1;
				w[1] = 0;
				m = 1;
				return (a.length_squared());
			} else {
				w[0] = 1 - (w[1] = t);
				m = 3;
				return ((a + d * t).length_squared());
			}
		}
		return (-1);
	}

	// The same for a triangle. The origin is tested against each edge; if it lies outside one or
	// more, the nearest of those edges gives the answer, otherwise the nearest point is inside the
	// triangle.
	static real_t projectorigin(const Vector3 &a, const Vector3 &b, const Vector3 &c, real_t *w, U &m) {
		static const U imd3[] = { 1, 2, 0 };
		const Vector3 *vt[] = { &a, &b, &c };
		const Vector3 dl[] = { a - b, b - c, c - a };
		const Vector3 n = vec3_cross(dl[0], dl[1]);
		const real_t l = n.length_squared();
		if (l > GJK_SIMPLEX3_EPS) {
			real_t mindist = -1;
			real_t subw[2] = { 0, 0 };
			U subm = 0;
			for (U i = 0; i < 3; ++i) {
				// Positive when the origin is on the outer side of edge i, within the triangle's
				// plane.
				if (vec3_dot(*vt[i], vec3_cross(dl[i], n)) > 0) {
					const U j = imd3[i];
					const real_t subd(projectorigin(*vt[i], *vt[j], subw, subm));
					if ((mindist < 0) || (subd < mindist)) {
						mindist = subd;
						// Translates the segment's local bits to this triangle's. For i = 1 and j
						// = 2, a local mask of 3 becomes 2 + 4 = 6.
						m = static_cast<U>(((subm & 1) ? 1 << i : 0) + ((subm & 2) ? 1 << j : 0));
						w[i] = subw[0];
						w[j] = subw[1];
						w[imd3[j]] = 0;
					}
				}
			}
			if (mindist < 0) {
				const real_t d = vec3_dot(a, n);
				const real_t s = Math::sqrt(l);
				// The origin projected onto the plane. Each weight is the area of the triangle
				// formed by p and the opposite edge over the whole area; the last is taken as the
				// remainder so that the sum stays 1.
				const Vector3 p = n * (d / l);
				mindist = p.length_squared();
				m = 7;
				w[0] = (vec3_cross(dl[1], b - p)).length() / s;
				w[1] = (vec3_cross(dl[2], c - p)).length() / s;
				w[2] = 1 - (w[0] + w[1]);
			}
			return (mindist);
		}
		return (-1);
	}

	// The same for a tetrahedron, where d must be the newest vertex. Only the three faces that
	// meet at d are searched; the face abc was the previous simplex.
	static real_t projectorigin(const Vector3 &a, const Vector3 &b, const Vector3 &c, const Vector3 &d, real_t *w, U &m) {
		static const U imd3[] = { 1, 2, 0 };
		const Vector3 *vt[] = { &a, &b, &c, &d };
		const Vector3 dl[] = { a - d, b - d, c - d };
		const real_t vl = det(dl[0], dl[1], dl[2]);
		// True when the origin lies on d's side of the plane abc, or in it. Beyond that plane the
		// result is -1, and Evaluate goes back to the old simplex.
		const bool ng = (vl * vec3_dot(a, vec3_cross(b - c, a - b))) <= 0;
		if (ng && (Math::abs(vl) > GJK_SIMPLEX4_EPS)) {
			real_t mindist = -1;
			real_t subw[3] = { 0, 0, 0 };
			U subm = 0;
			for (U i = 0; i < 3; ++i) {
				const U j = imd3[i];
				// Positive when the origin is outside the face made of vertices i, j and d.
				const real_t s = vl * vec3_dot(d, vec3_cross(dl[i], dl[j]));
				if (s > 0) {
					const real_t subd = projectorigin(*vt[i], *vt[j], d, subw, subm);
					if ((mindist < 0) || (subd < mindist)) {
						mindist = subd;
						m = static_cast<U>((subm & 1 ? 1 << i : 0) +
								(subm & 2 ? 1 << j : 0) +
								(subm & 4 ? 8 : 0));
						w[i] = subw[0];
						w[j] = subw[1];
						w[imd3[j]] = 0;
						w[3] = subw[2];
					}
				}
			}
			if (mindist < 0) {
				mindist = 0;
				m = 15;
				// Each weight is the volume with the origin put in that vertex's place, over the
				// whole volume. The return value of 0 and mask 15 tell Evaluate that the origin is
				// enclosed.
				w[0] = det(c, b, d) / vl;
				w[1] = det(a, c, d) / vl;
				w[2] = det(b, a, d) / vl;
				w[3] = 1 - (w[0] + w[1] + w[2]);
			}
			return (mindist);
		}
		return (-1);
	}
};

// ---- EPA ------------------------------------------------------------------

struct EPA {
	// A hull triangle with outward unit normal n and plane distance d from the origin. p is 0 when
	// the origin projects into the triangle, within a tolerance, and negative otherwise. Edge i
	// runs from c[i] to c[i + 1], wrapping; f[i] is the face across it and e[i] that edge's index
	// there. l holds the previous and next list links, pass the last expansion that visited it.
	struct sFace {
		Vector3 n;
		real_t d;
		real_t p;
		GJK::sSV *c[3];
		sFace *f[3];
		sFace *l[2];
		U1 e[3];
		U1 pass;
	};
	struct sList {
		sFace *root = nullptr;
		U count = 0;
	};
	// The fan of new faces being built around a support point: cf is the latest, ff the first and
	// nf their number.
	struct sHorizon {
		sFace *cf = nullptr;
		sFace *ff = nullptr;
		U nf = 0;
	};
	struct eStatus {
		enum _ {
			Valid,
			Touching,
			Degenerated,
			NonConvex,
			InvalidHull,
			OutOfFaces,
			OutOfVertices,
			AccuraryReached,
			FallBack,
			Failed
		};
	};

	eStatus::_ m_status;
	// The triangle of the answer with its weights. Its vertices may lie in the GJK object's store
	// or in m_sv_store, so both objects must live while it is read.
	GJK::sSimplex m_result;
	Vector3 m_normal;
	real_t m_depth;
	GJK::sSV m_sv_store[EPA_MAX_VERTICES];
	sFace m_fc_store[EPA_MAX_FACES];
	U m_nextsv;
	sList m_hull;
	sList m_stock;

	EPA() {
		Initialize();
	}

	// Links two faces across a shared edge, in both directions, as expand walks the hull from
	// either side.
	static inline void bind(sFace *fa, U ea, sFace *fb, U eb) {
		fa->e[ea] = (U1)eb;
		fa->f[ea] = fb;
		fb->e[eb] = (U1)ea;
		fb->f[eb] = fa;
	}

	static inline void append(sList &list, sFace *face) {
		face->l[0] = nullptr;
		face->l[1] = list.root;
		if (list.root) {
			list.root->l[0] = face;
		}
		list.root = face;
		++list.count;
	}

	// Takes a face out of a list but leaves its own links stale; append sets them anew. The face
	// must be in the list passed, as the count drops regardless.
	static inline void remove(sList &list, sFace *face) {
		if (face->l[1]) {
			face->l[1]->l[0] = face->l[0];
		}
		if (face->l[0]) {
			face->l[0]->l[1] = face->l[1];
		}
		if (face == list.root) {
			list.root = face->l[1];
		}
		--list.count;
	}

	void Initialize() {
		m_status = eStatus::Failed;
		m_normal = Vector3(0, 0, 0);
		m_depth = 0;
		m_nextsv = 0;
		for (U i = 0; i < EPA_MAX_FACES; ++i) {
			// Appending puts a face at the head, so filling from the back hands out m_fc_store[0]
			// first.
			append(m_stock, &m_fc_store[EPA_MAX_FACES - i - 1]);
		}
	}

	// Expands the GJK simplex to the face of A - B nearest the origin. The endings after the first
	// hull is built all fill the result from the best face so far; without a usable tetrahedron
	// the result has depth 0 and a normal taken from guess.
	eStatus::_ Evaluate(GJK &gjk, const Vector3 &guess) {
		GJK::sSimplex &simplex = *gjk.m_simplex;
		if ((simplex.rank > 1) && gjk.EncloseOrigin()) {
			// Clean up
			while (m_hull.root) {
				sFace *f = m_hull.root;
				remove(m_hull, f);
				append(m_stock, f);
			}

			m_status = eStatus::Valid;
			m_nextsv = 0;

			// Orient simplex
			if (gjk.det(simplex.c[0]->w - simplex.c[3]->w,
						simplex.c[1]->w - simplex.c[3]->w,
						simplex.c[2]->w - simplex.c[3]->w) < 0) {
				// Exchanging two vertices flips the winding so that the four face normals point
				// outward. The weights move with their vertices.
				SWAP(simplex.c[0], simplex.c[1]);
				SWAP(simplex.p[0], simplex.p[1]);
			}

			// Build initial hull
			sFace *tetra[] = { newface(simplex.c[0], simplex.c[1], simplex.c[2], true),
				newface(simplex.c[1], simplex.c[0], simplex.c[3], true),
				newface(simplex.c[2], simplex.c[1], simplex.c[3], true),
				newface(simplex.c[0], simplex.c[2], simplex.c[3], true) };

			if (m_hull.count == 4) {
				sFace *best = findbest();
				// A copy, not a pointer: best may return to the stock and be reused while outer
				// still holds the answer. Its vertices remain valid, as vertex slots are not
				// recycled during the run.
				sFace outer = *best;
				U pass = 0;
				U iterations = 0;
				// The six edges of the tetrahedron, each shared by two faces. These index pairs
				// depend on the vertex order in tetra, so the two must change together.
				bind(tetra[0], 0, tetra[1], 0);
				bind(tetra[0], 1, tetra[2], 0);
				bind(tetra[0], 2, tetra[3], 0);
				bind(tetra[1], 1, tetra[3], 2);
				bind(tetra[1], 2, tetra[2], 1);
				bind(tetra[2], 2, tetra[3], 1);
				m_status = eStatus::Valid;
				for (; iterations < EPA_MAX_ITERATIONS; ++iterations) {
					if (m_nextsv < EPA_MAX_VERTICES) {
						sHorizon horizon;
						GJK::sSV *w = &m_sv_store[m_nextsv++];
						bool valid = true;
						best->pass = (U1)(++pass);
						gjk.getsupport(best->n, *w);
						// How far the shape extends past the nearest face. With the face at 0.5
						// and a support point at 0.50005, the excess of 0.00005 is within
						// EPA_ACCURACY and 0.5 is taken as the depth.
						const real_t wdist = vec3_dot(best->n, w->w) - best->d;
						if (wdist > EPA_ACCURACY) {
							for (U j = 0; (j < 3) && valid; ++j) {
								// Spreads from the three neighbours over the faces that see w,
								// replacing them with a fan. best is still in the hull here
								// because its links are being read.
								valid &= expand(pass, w, best->f[j], best->e[j], horizon);
							}
							if (valid && (horizon.nf >= 3)) {
								// Closes the fan by joining the last new face to the first; fewer
								// than three faces could not make a closed cone.
								bind(horizon.cf, 1, horizon.ff, 2);
								remove(m_hull, best);
								append(m_stock, best);
								best = findbest();
								// A face whose plane is nearer but which the origin projects
								// farther outside does not replace the answer.
								if (best->p >= outer.p) {
									outer = *best;
								}
							} else {
								m_status = eStatus::InvalidHull;
								break;
							}
						} else {
							m_status = eStatus::AccuraryReached;
							break;
						}
					} else {
						m_status = eStatus::OutOfVertices;
						break;
					}
				}
				// The contact is the origin's projection on the chosen face. Each vertex is
				// weighted by the area opposite it, and dividing by the sum makes the weights add
				// up to 1.
				const Vector3 projection = outer.n * outer.d;
				m_normal = outer.n;
				m_depth = outer.d;
				m_result.rank = 3;
				m_result.c[0] = outer.c[0];
				m_result.c[1] = outer.c[1];
				m_result.c[2] = outer.c[2];
				m_result.p[0] = vec3_cross(outer.c[1]->w - projection,
						outer.c[2]->w - projection)
										.length();
				m_result.p[1] = vec3_cross(outer.c[2]->w - projection,
						outer.c[0]->w - projection)
										.length();
				m_result.p[2] = vec3_cross(outer.c[0]->w - projection,
						outer.c[1]->w - projection)
										.length();
				const real_t sum = m_result.p[0] + m_result.p[1] + m_result.p[2];
				m_result.p[0] /= sum;
				m_result.p[1] /= sum;
				m_result.p[2] /= sum;
				return m_status;
			}
		}

		// Fallback
		m_status = eStatus::FallBack;
		m_normal = -guess;
		const real_t nl = m_normal.length();
		if (nl > 0) {
			m_normal = m_normal / nl;
		} else {
			m_normal = Vector3(1, 0, 0);
		}
		m_depth = 0;
		m_result.rank = 1;
		m_result.c[0] = simplex.c[0];
		m_result.p[0] = 1;
		return m_status;
	}

	// Takes a face from the stock, or returns null with m_status set when the stock is empty, the
	// triangle is too thin, or an unforced face has the origin in front of it. A rejected face
	// goes back to the stock.
	sFace *newface(GJK::sSV *a, GJK::sSV *b, GJK::sSV *c, bool forced) {
		if (m_stock.root) {
			sFace *face = m_stock.root;
			remove(m_stock, face);
			append(m_hull, face);
			face->pass = 0;
			face->c[0] = a;
			face->c[1] = b;
			face->c[2] = c;
			face->n = vec3_cross(b->w - a->w, c->w - a->w);
			const real_t l = face->n.length();
			const bool v = l > EPA_ACCURACY;
			// The smallest of edge length times the origin's signed distance inside that edge.
			// Being 0.02 outside an edge of length 1 gives -0.02, which is kept; 0.005 outside
			// gives -0.005, which the next statement rounds up to 0.
			face->p = MIN(MIN(
								  vec3_dot(a->w, vec3_cross(face->n, a->w - b->w)),
								  vec3_dot(b->w, vec3_cross(face->n, b->w - c->w))),
							  vec3_dot(c->w, vec3_cross(face->n, c->w - a->w))) /
					(v ? l : 1);
			face->p = face->p >= -EPA_INSIDE_EPS ? 0 : face->p;
			if (v) {
				face->d = vec3_dot(a->w, face->n) / l;
				face->n /= l;
				if (forced || (face->d >= -EPA_PLANE_EPS)) {
					return face;
				} else {
					m_status = eStatus::NonConvex;
				}
			} else {
				m_status = eStatus::Degenerated;
			}
			remove(m_hull, face);
			append(m_stock, face);
			return nullptr;
		}
		m_status = eStatus::OutOfFaces;
		return nullptr;
	}

	// Needs a hull that is not empty. A face replaces the current choice only if it is nearer and
	// its p is no worse; squaring d ignores the sign that a forced face may have.
	sFace *findbest() {
		sFace *minf = m_hull.root;
		real_t mind = minf->d * minf->d;
		real_t maxp = minf->p;
		for (sFace *f = minf->l[1]; f; f = f->l[1]) {
			const real_t sqd = f->d * f->d;
			if ((f->p >= maxp) && (sqd < mind)) {
				minf = f;
				mind = sqd;
				maxp = f->p;
			}
		}
		return minf;
	}

	// Removes f and the faces beyond it that see w, and adds a new face at each edge where the
	// visible region ends. Meeting a face already visited in this pass, or failing to get a new
	// one, returns false, which Evaluate turns into InvalidHull.
	bool expand(U pass, GJK::sSV *w, sFace *f, U e, sHorizon &horizon) {
		static const U i1m3[] = { 1, 2, 0 };
		static const U i2m3[] = { 2, 0, 1 };
		if (f->pass != pass) {
			const U e1 = i1m3[e];
			if ((vec3_dot(f->n, w->w) - f->d) < -EPA_PLANE_EPS) {
				// The shared edge is taken in reverse to keep the normal outward. It becomes edge
				// 0 of the new face, while edges 1 and 2 run to and from w and join the fan's
				// neighbours.
				sFace *nf = newface(f->c[e1], f->c[e], w, false);
				if (nf) {
					bind(nf, 0, f, e);
					if (horizon.cf) {
						bind(horizon.cf, 1, nf, 2);
					} else {
						horizon.ff = nf;
					}
					horizon.cf = nf;
					++horizon.nf;
					return true;
				}
			} else {
				const U e2 = i2m3[e];
				f->pass = (U1)pass;
				// The order e1, then e2 follows the rim in one direction, so successive new faces
				// are adjacent and can be bound as they are made.
				if (expand(pass, w, f->f[e1], f->e[e1], horizon) &&
						expand(pass, w, f->f[e2], f->e[e2], horizon)) {
					remove(m_hull, f);
					append(m_stock, f);
					return true;
				}
			}
		}
		return false;
	}
};

static void Initialize(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, sResults &results, tShape &shape, bool withmargins) {
	// Results
	results.witnesses[0] = results.witnesses[1] = Vector3(0, 0, 0);
	results.status = sResults::Separated;
	// Shape
	shape.m_shapes[0] = shape0;
	shape.m_shapes[1] = shape1;
	shape.transform_A = wtrs0;
	shape.transform_B = wtrs1;
}

static bool Distance(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, const Vector3 &guess, sResults &results) {
	tShape shape;
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, false);
	GJK gjk;
	GJK::eStatus::_ gjk_status = gjk.Evaluate(shape, guess);
	if (gjk_status == GJK::eStatus::Valid && Math::is_nan(gjk.m_distance)) {
		// A transform or shape that is not a number leaves the search
		// "converged" on nothing; it is no answer.
		gjk_status = GJK::eStatus::Failed;
	}
	if (gjk_status == GJK::eStatus::Valid) {
		Vector3 w0 = Vector3(0, 0, 0);
		Vector3 w1 = Vector3(0, 0, 0);
		for (U i = 0; i < gjk.m_simplex->rank; ++i) {
			const real_t p = gjk.m_simplex->p[i];
			// Applying the weights to each shape's own support points splits the nearest point of
			// A - B into one point on A and one on B. B uses -d, as Support did.
			w0 += shape.Support(gjk.m_simplex->c[i]->d, 0) * p;
			w1 += shape.Support(-gjk.m_simplex->c[i]->d, 1) * p;
		}
		results.witnesses[0] = w0;
		results.witnesses[1] = w1;
		results.normal = w0 - w1;
		results.distance = results.normal.length();
		// A gap of 1e-4 or less is not divided out, which avoids dividing by zero.
		results.normal /= results.distance > GJK_MIN_DISTANCE ? results.distance : 1;
		return true;
	} else {
		results.status = gjk_status == GJK::eStatus::Inside ? sResults::Penetrating : sResults::GJK_Failed;
		return false;
	}
}

static bool Penetration(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, const Vector3 &guess, sResults &results) {
	tShape shape;
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, false);
	GJK gjk;
	GJK::eStatus::_ gjk_status = gjk.Evaluate(shape, -guess);
	switch (gjk_status) {
		case GJK::eStatus::Inside: {
			EPA epa;
			EPA::eStatus::_ epa_status = epa.Evaluate(gjk, -guess);
			// A fallback or an early stop also counts as a penetration, since m_result, m_normal
			// and m_depth are filled in those cases too.
			if (epa_status != EPA::eStatus::Failed) {
				Vector3 w0 = Vector3(0, 0, 0);
				for (U i = 0; i < epa.m_result.rank; ++i) {
					w0 += shape.Support(epa.m_result.c[i]->d, 0) * epa.m_result.p[i];
				}
				results.status = sResults::Penetrating;
				results.witnesses[0] = w0;
				// B's point is derived from A's by moving back along the normal, so the pair
				// differs by exactly the depth along it.
				results.witnesses[1] = w0 - epa.m_normal * epa.m_depth;
				results.normal = -epa.m_normal;
				results.distance = -epa.m_depth;
				return true;
			} else {
				results.status = sResults::EPA_Failed;
			}
		} break;
		case GJK::eStatus::Failed:
			results.status = sResults::GJK_Failed;
			break;
		default: {
		}
	}
	return false;
}

} // namespace GjkEpa2

// Returns false for overlapping shapes as well as for a failed search, and then leaves both result
// points as they were.
bool gjk_epa_calculate_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_result_A, Vector3 &r_result_B) {
	GjkEpa2::sResults res;

	if (GjkEpa2::Distance(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_transform_B.origin - p_transform_A.origin, res)) {
		r_result_A = res.witnesses[0];
		r_result_B = res.witnesses[1];
		return true;
	}

	return false;
}

// Reports a single contact, the deepest one found. False covers both shapes that are apart and a
// failed GJK run. With a null callback it serves as a plain overlap test, though EPA still runs.
bool gjk_epa_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap) {
	GjkEpa2::sResults res;

	if (GjkEpa2::Penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_transform_B.origin - p_transform_A.origin, res)) {
		if (p_result_callback) {
			if (p_swap) {
				p_result_callback(res.witnesses[1], res.witnesses[0], p_userdata);
			} else {
				p_result_callback(res.witnesses[0], res.witnesses[1], p_userdata);
			}
		}
		return true;
	}

	return false;
}
