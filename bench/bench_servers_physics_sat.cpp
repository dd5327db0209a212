/*************************************************************************/
/*  bench_servers_physics_sat.cpp                                        */
/*************************************************************************/
// Pair tests per second of the 3D narrow phase on 1024 fixed placements of
// each pair (most of them touching), every contact count sunk:
//   Varlo<pair> .... CollisionSolverSW::solve_static with a contact callback
//   Bullet<pair> ... Bullet 3.24's btCollisionWorld::contactPairTest on the
//                    same shapes and placements, as a peer; built only when
//                    the bench target defines VARLO_HAVE_BULLET and links
//                    Bullet (Debian libbullet-dev; never linked into the
//                    engine).
// Pairs: box-box, sphere-box, capsule-capsule, hull-hull (20 points each)
// and a sphere against triangle meshes of 1k and 100k triangles, touching a
// handful of them: the mesh's cost should follow the triangles touched, not
// the mesh's size.
// The sphere and box pair's axes after the kept one taken in two groups of
// four lanes (pinned to one core, 3 rounds taken in turn, old then new, ns
// a test): sphere-box 552 before, 253 after; box-box 348 and 336,
// capsule-capsule 894 and 855, hull-hull 16,300 and 14,800, the meshes
// 2,730 and 2,740 (1k), 4,220 and 3,550 (100k): those the change does not
// take moved with the machine's load.
// The face clipping on lanes, two bare boxes' faces made and placed on
// lanes, and four axes' overlap ends in float where the halves are exact
// (pinned to one core, 5 rounds taken in turn, old then new, the median ns
// a test): box-box 256 before, 230 after; sphere-box 204 and 176 (the
// overlap ends); capsule-capsule 776 and 777, hull-hull 13,562 and 13,498,
// the meshes 2,407 and 2,395 (1k), 2,641 and 2,514 (100k).
// The hull pair on lanes: each hull's world points spread over four lanes
// and the axes queued and projected four at a time (tested in their order,
// the first separating one ending the call as before; a lane with an end
// at zero or a NaN product goes through the one-axis test, whose scan can
// keep other bits there), bare hulls' ranges about A's centre on lanes;
// the face normals placed four at a time from face rows each hull keeps
// (the two points Transform::xform(Plane) places); the points turned and
// B's edges made once a call; the edge pairs' face test on lanes over four
// B edges, A's face normals dotted with B's arcs once per face, the pairs
// taken tested after the rows (a call among the rows had the compiler
// spill every row). Callgrind: 110.8k instructions a hull pair test before,
// 52.2k after. Pinned to one core, 5 rounds taken in turn, old then new,
// the median ns a test (Bullet of the same runs): hull-hull 13,820 (5,257:
// 2.6x) before, 5,945 (5,553: 1.07x) after; box-box 232 and 229,
// sphere-box 176 and 175, capsule-capsule 782 and 793, the meshes 2,534
// and 2,430 (1k), 2,509 and 2,566 (100k): those the change does not take
// moved with the machine's load. Results the same to the bit (contacts of
// thousands of placed hull pairs hashed, old and new; the 3D scenes' state
// hashes unchanged). Tried and dropped: the axes' bound checked instead of
// the NaN sum (no fewer instructions), the taken B edges listed without a
// branch by a table of lane picks (5,935 against 5,274 ns), the edge
// axes' cross product and normalizing written out inline (3% more
// instructions, the time within the noise).
//
// The capsule pair on lanes: its nine axes normalised and both capsules
// projected four axes at a time with project_range's steps in each lane
// (the half steps in float where the halves are exact), the edge-ball
// axes first as they find most pairs apart, then the balls' and the
// edges' together, the previous axis in the edges' spare lanes, the
// deepest taken without branches (pinned to one core, 5 rounds taken in
// turn, old then new, the median ns a test): capsule-capsule 809 before,
// 289 after, Bullet's 136 and 142 in the same runs; under callgrind the
// pair function's instructions a test 3,619 and 944. Box-box 245 and 248,
// sphere-box 188 and 190, hull-hull 14,228 and 13,870, the meshes 2,515
// and 2,526 (1k), 2,557 and 2,560 (100k). Tried and dropped: the
// capsules' supports and the contacts taken inline (13 instructions a
// test fewer, no time seen); all nine axes before one test of the lot
// (slower than a first set alone: more than a third of the pairs are
// apart, most on the edge-ball axes).
//
// The meshes: the shape holds its arrays locked (each query took and gave
// back some forty pool and mutex locks), the tree walked in a loop over a
// stack of right children, and the sphere-triangle pair's seven axes
// normalized and projected four at a time (callgrind, a test: 18,590
// instructions before, 15,450 with the locks and the loop, 11,440 with the
// lanes; pinned to one core, 5 rounds taken in turn, old then new, the
// median ns a test, Bullet's of the same runs beside): 1k 2,427 before,
// 1,287 after (Bullet 1,766 and 1,785: 1.37x, then 0.72x); 100k 2,512 and
// 1,453 (Bullet 1,916 and 1,919: 1.31x, then 0.76x); box-box 233 and 228,
// sphere-box 180 and 175, capsule-capsule 803 and 775, hull-hull 13,561
// and 13,458. Contact points and counts of some 32,000 placements
// (touching, apart, deep, the mesh turned, four margin pairs, either shape
// first, spheres, a box, a capsule and a hull on three meshes) and the 3D
// scenes' state hashes are the same before and after.
// Then a tree node's box against the query on three lanes, a sphere's
// triangles sent to the sphere-triangle test without the dispatch's kind
// checks, and that test's axes themselves made on lanes, any separating
// one ending it and the deepest overlap picked in the axes' order
// (callgrind, a 1k test: 11,440 instructions, 11,030 with the node boxes,
// 10,170 without the dispatch, 8,930 with the axes; a 100k test 19,630 at
// the start, 9,540 now). Pinned to one core, 7 rounds taken in turn, the
// start then now, the median ns a test, Bullet's of the same runs beside:
// 1k 2,462 and 1,199 (Bullet 1,774 and 1,994: 1.39x, then 0.60x); 100k
// 2,781 and 1,221 (Bullet 1,930 and 2,080: 1.44x, then 0.59x); box-box 234
// and 248, sphere-box 174 and 183, capsule-capsule 782 and 802, hull-hull
// 13,995 and 16,472, Bullet's own up 2 to 9% in the later runs: the load.
// Hull-hull again, 5 rounds: 13,815 and 13,853, its pair function's code
// the same instructions as before. The same contacts, counts and hashes.
// Tried and dropped: the sphere-triangle test's broadcasts (the sphere's
// basis and centre, the corners) made once for both groups of axes: 8,930
// instructions a 1k test before, 9,200 after, the registers spilled.
//
// The capsule lanes' opposite point placed as the origin less the same
// row sum (its products and sums are the first point's negated), and the
// balls made on lanes from the origins and axes by shuffles instead of
// scalars gathered lane by lane. Callgrind over 24,000 fixed pair tests:
// 2,086 instructions a capsule pair test before, 1,969 after. Pinned to
// one core, 5 rounds taken in turn, old then new, the median ns a test
// (Bullet of the same runs): capsule-capsule 274 (138: 1.99x) before, 266
// (135: 1.97x) after; hull-hull 5,344 and 5,283. The other pairs' code is
// the same instructions as before (compared function by function), their
// times moved with the load. Results the same to the bit (contacts of
// thousands of placed capsule pairs hashed, old and new; the 3D scenes'
// state hashes unchanged). Tried and dropped: the row sum alone, without
// the shuffled balls (1,964 instructions, 256 ns, but the compiler then
// inlined differently in the untouched hull pair function of the same
// file, and hull-hull went 5,344 to 5,761 ns: this file's unit sits on an
// inlining edge, so compare every pair's code after a change here); the
// balls' and the edges' sets taken one after the other, each with its own
// early exit (1,786 instructions, 267 ns against 256: the lost overlap of
// the two chains of roots and divisions costs more than the work saved);
// each placed row taken into the projections as soon as made (2,030
// instructions, more spills).
//
// The hull pair's last steps: ConvexPolygonShapeSW::get_supports tests an
// edge's ends against the support vertex before it normalizes the edge
// (only edges there count), and the hull pair's face normal, arc and side
// tables are left unset as its point stores (zeroing them took 1.5k
// instructions a call); A's edge faces are read through the pointer.
// Callgrind: 51.6k instructions a hull pair test before, 48.4k after.
// Pinned to one core, 5 rounds taken in turn, old then new, the median ns
// a test (Bullet of the same runs; the machine heavily loaded, the rounds
// spread by a fifth): hull-hull 5,179 (5,122: 1.01x) before, 5,083 (5,155:
// 0.99x) after; a second set of the hull pair alone, 6,299 (5,386: 1.17x)
// and 5,335 (5,614: 0.95x); box-box 228 and 238, sphere-box 175 and 174,
// capsule-capsule 281 and 270, the meshes 2,360 and 2,500 (1k), 2,456 and
// 2,451 (100k): those the change does not take moved with the load.
// Results the same to the bit (contacts and supports of thousands of
// placed hull pairs hashed, old and new; the 3D scenes' state hashes
// unchanged). Tried and dropped: the taken edge pairs' axes crossed and
// normalized four at a time on lanes (square root and division round the
// same there): 51.4k instructions against 50.7k, no time seen.
//
// The hull's supports: ConvexPolygonShapeSW::get_supports tests only the
// faces around the support vertex, read from a vertex-to-face table that
// _setup builds in face order (so the first face facing the normal still
// wins, its test unchanged), instead of every face's normal first and the
// vertex after. Callgrind over the hull pair: get_supports 19.6% fewer
// instructions a test, the whole pair test 0.7% fewer. Pinned to one
// core, 5 rounds taken in turn, old then new, median ns a test (Bullet of
// the same runs; the machine heavily loaded, the rounds spread by a
// tenth): hull-hull 6,409 (5,360: 1.20x) before, 6,121 (5,710: 1.07x)
// after; a second set, 6,631 (6,069: 1.09x) and 6,529 (5,608: 1.16x): the
// gain is below this load's noise. Capsule-capsule (its code unchanged)
// 289 and 288, then 333 and 343; box-box 246 and 250. Results the same to
// the bit (579k get_supports calls aimed at faces, edges and random
// directions over 300 random hulls of 4-33 points and a box, checked
// against the former face loop; 20k placed hull pairs' contacts, results
// and axes, either shape first, with and without margins, hashed old and
// new; the 3D scenes' state hashes unchanged).
//
// The capsule pair's deepest overlap picked on lanes: the lanes below the
// best so far (a NaN is never below), their horizontal minimum, then the
// first lane holding it in the axes' order (previous, balls, edge-ball
// axes, edges), the same first-of-equals rule, instead of copying both
// calls' results into one array and looping. Callgrind, the bench's own
// pair calls: 1,775 instructions a capsule pair call before, 1,765 after.
// Pinned to one core, 5 rounds in turn, old then new, median ns a test
// (Bullet of the same runs): capsule-capsule 280 (144: 1.94x) before, 270
// (137: 1.97x) after; the noise is near the gain. The other pair
// functions' code is unchanged (the same sizes, symbol by symbol). Results
// the same to the bit (6,000 placed capsule pairs, touching, apart, deep,
// parallel, margins, either first, with and without a previous axis:
// contacts, counts, results and axes hashed, old and new equal; the 3D
// scenes' state hashes unchanged). Tried and dropped: the same loop read
// straight from the two calls' arrays without the copy (1,782
// instructions, no gain).
//
// The capsule lanes' loops over rows and sets of axes unrolled: the
// compiler had kept them rolled, each row's lanes stored and read back a
// set at a time. Callgrind, the bench's own pair calls: 1,765 instructions
// a capsule pair call before, 1,413 after. Pinned to one core, 5 rounds in
// turn, old then new, median ns a test (Bullet of the same runs):
// capsule-capsule 279 (150: 1.86x) before, 220 (150: 1.47x) after (two
// more such runs: 270 and 218, Bullet 131 and 132; 276 and 245, Bullet 129
// and 140); box-box 256 and 258, sphere-box 202 and 190, hull-hull 5,727
// and 5,793, then 5,045 and 5,195, the meshes 1,192 and 1,312, then 1,208
// and 1,149 (1k), 1,214 and 1,272, then 1,268 and 1,196 (100k): the other
// pair functions' code is the same (sizes symbol by symbol; the hull pair
// the same instructions at the same address), their times moved with the
// load. Results the same to the bit (6,000 placed capsule pairs of four
// sizes, touching, apart, deep, turned, parallel, four margin pairs,
// either first, with no, a zero, a random and a near previous axis, with
// and without contacts asked: contacts, counts, results and axes hashed,
// old and new equal; the 3D scenes' state hashes unchanged). Tried and
// dropped: each set's steps taken in one pass (1,401 instructions, but the
// hull pair then put SatSide::init out of line and its code and the
// sphere-capsule pair's changed); the balls' and the edges' sets as two
// one-set calls without an exit between (1,413, the hull pair's code
// changed); the overlaps kept in vectors and the deepest lane found by a
// table from the first mark in the axes' order instead of branches
// (1,437); the contacts of two capsules in a function of their own without
// the support tables and the generators' table (1,402 calling the shape's
// get_supports, 1,421 with its steps inline; both changed the hull pair's
// code); the placement taken in three loads and spread by shuffles
// (1,412); the pair function also built for AVX and picked at load time
// (one loaded run, 3 rounds: 363 before, 288 with it and the unrolling,
// 0.79 of before where the unrolling alone gives 0.79 to 0.81; the hull
// pair's code changed); without a previous axis, the balls' set alone on
// lanes and the edges' one axis by the separator's own steps (1,454, the
// hull pair's code changed).
//
// The hull pair's edge pairs: where B has at most 64 edges, the face
// test's lanes gathered in one word and the pairs taken found bit by bit
// in B's order (no scan of the rows' takes); a row of four B edges given
// the face test only where A's two faces' rows differ in some sign (a
// product below zero needs factors of opposite signs; the sign words of
// A's face rows made once a call, so a row skipped holds no pair taken);
// B's arcs made on lanes in its rows from the face normals (Vector3::cross
// lane by lane), the sign words four rows at a time through saturating
// packs. ConvexPolygonShapeSW::get_supports reads the edges at the support
// vertex from a vertex-to-edge table _setup builds in edge order (the same
// first edge wins) instead of testing every edge. Callgrind over 2,048
// fixed calls on the bench's hulls and placements: 47.7k instructions a
// hull pair call before, 40.5k after (41.5k before the packs);
// get_supports 831 and 708 a call. Pinned to one core, 5 rounds taken in
// turn, old then new, the median ns a test (Bullet of the same runs), all
// but the packs: hull-hull 5,468 (5,552: 0.98x) before, 4,820 (5,486:
// 0.88x) after; box-box 244 and 242, sphere-box 203 and 182,
// capsule-capsule 281 and 270, the meshes 1,182 and 1,136 (1k), 1,265 and
// 1,198 (100k): those the change does not take moved with the load. With
// the packs, the machine swinging between two loads (Bullet's own 5,153
// to 8,095), the median of each round's ratio to Bullet: hull-hull 0.89x
// before, 0.84x after. The other pair functions' code is unchanged (the
// same sizes, symbol by symbol) but the hull-triangle one with margins,
// which now takes one Vector3::normalize inline. Results the same to the
// bit (60,000 placed pairs of 380 hulls: clouds of 4-33 points, round
// hulls of 24-44 points, each past 64 edges, two boxes; deep, touching,
// apart, with and without margins and a previous axis, either shape first:
// contacts, results and axes hashed, old and new equal; get_supports
// aimed at faces, edges and random directions hashed; the 3D scenes' state
// hashes unchanged). Tried and dropped: every edge pair narrowed by sign
// masks of both hulls' faces against the other's arcs, the candidates'
// products then taken one by one (the same instructions, 25% slower: the
// scatter of candidate bits and a branch a pair); the rows listed by
// adc * bdc in a first pass (1.8k instructions fewer than the word alone,
// but the capsule pair's code in the same unit then inlined one more cross
// product; the sign words take 0.7k more off and leave it as it was); A's
// arcs with the cross product written out (0.5k fewer, but it changed the
// capsule pair's code too); the points' projection loop unrolled twice
// (0.6% fewer instructions).
//
// The dispatch before the pair function: solve_static sends two spheres,
// boxes or capsules to sat_calculate_penetration without asking either
// shape whether it is concave (neither kind ever is), and there the kind
// checks (plane, ray, concave, a usable hull or face) are taken only when
// a shape is of another kind; the zero margin tests of both read the
// margins' bits (either zero is none, a NaN is a margin) instead of two
// float comparisons with their NaN tests. Callgrind, the bench's own pair
// calls: 1,665 instructions a capsule pair call before, 1,555 after
// (solve_static 79 to 63 of its own, sat_calculate_penetration 134 to 78,
// and the four is_concave calls gone). Pinned to one core, 5 rounds in turn,
// old then new, median ns a test (Bullet of the same runs): all pairs,
// capsule-capsule 253 (145) before, 230 (176) after, then 216 (130) and
// 213 (134); the capsule pair alone 211 (137: 1.54x) and 206 (147: 1.41x);
// box-box 253 and 254, 239 and 239, alone 243 and 243; sphere-box 190 and
// 200, 193 and 182, then 184 and 182; hull-hull 6,307 and 5,763, 5,012
// and 5,072; the meshes 1,218 and 1,166, 1,139 and 1,141 (1k), 1,413 and
// 1,233, 1,222 and 1,484 (100k): the machine loaded, single rounds spread
// by a third. Every pair function's code is the same instructions as
// before (compared function by function; only the report line numbers
// moved). Results the same to the bit (16,000 placed pairs, capsules of
// four sizes against each other and one in eight against a ball, a box
// or a hull; touching, apart, deep, turned, parallel, the same origin,
// four margin pairs, either first, swapped reports, with no, a zero, a
// random and a near previous axis, with and without contacts asked,
// through both entries: contacts, counts, results and axes hashed, old and
// new equal; the 3D scenes' state hashes unchanged). Tried and dropped:
// the two plain kinds' table call written out apart from the shared one
// in sat_calculate_penetration (the hull pair then inlined a cross product
// it had called, its code changed); the capsule lanes' overlap sets in a
// never-inlined function of their own (about 25 instructions a call more,
// and the margin hull pair's and hull-face pair's code changed); the
// capsule lanes' basis and origin loaded a row at a time and spread by
// shuffles instead of broadcast one float at a time (about 23 instructions
// a call more: the compiler kept fewer of them in registers).
//
// The box pair's four groups of axes unrolled and the bases' rows loaded a
// row at a time (the fourth lane cleared). Callgrind, the bench's own pair
// calls: 2,012 instructions a box pair call before, 1,843 after. Pinned to
// one core, 5 rounds in turn, old then new, median ns a test (Bullet of the
// same runs): box-box 255 (5,257) before, 205 (5,422) after; 7 more rounds
// at a heavier load, the new run over the old a median 0.89 for box-box,
// 1.00 sphere-box, 0.96 capsule-capsule and 1.11 hull-hull (Bullet's
// hull-hull itself 1.36 between those runs). The capsule pair's code is
// the same; the hull pair's takes other registers in a few places (16
// bytes more, about 47,600 instructions a call either way). Results the
// same to the bit (6,000 placed box pairs, face on face as in the tower,
// edge on edge, turned, apart and axis-aligned stacks, either first, three
// margin pairs and three previous axes: answers, axes and contacts hashed,
// old and new equal; the 3D scenes' state hashes unchanged).
//
// Two capsules' contacts made in place: each side's one or two support
// points made with CapsuleShapeSW::get_supports' own steps and placed by
// Transform::xform, the margins added, the smaller set put first, and the
// pair sent straight to the point-point, point-edge or edge-edge generator
// (no support tables, no call into the shape, no generators' table).
// Callgrind, the bench's own pair calls: 1,562 instructions a capsule
// pair call before, 1,512 after; the contacts of a touching pair 537 and
// 463. Pinned to one core, 9 rounds in turn, old then new, median ns a
// test (Bullet of the same runs): capsule-capsule 211 (128) before, 195
// (143) after, the median of each round's ratio to Bullet 1.61x and 1.36x;
// hull-hull 4,430 and 4,527 (Bullet 5,356 and 5,083; its ratio 0.85x and
// 0.86x), sphere-box 178 and 180. The hull, box and sphere pairs' code is
// the same instructions as before (compared function by function); of the
// other pair functions only the hull-triangle one with margins changed
// (one Transform::xform now inline). Results the same to the bit (40,000
// placed capsule pairs of random sizes, touching, apart, deep, turned,
// parallel, with and without margins, either first, with and without a
// previous axis, with and without contacts asked, through both entries:
// contacts, counts, results and axes hashed, old and new equal; the 3D
// scenes' state hashes unchanged). Tried and dropped: the points placed by
// an inline copy of Transform::xform's sums (1,526 instructions, and the
// hull pair then inlined two Matrix3::xform calls, its code changed and
// its time 1 to 2% up); with that copy, the generators also kept out of
// line (3 instructions a call more, the hull pair's code still changed).
// Then two capsules with no margins sent from solve_static straight to
// the capsule pair function (sat_capsule_pair_penetration: no second pair
// of get_type calls, no table): 1,512 instructions a capsule pair call
// before, 1,438 after; box-box and sphere-box the same instructions (2,079
// and 1,464 a call). Pinned to one core, 9 rounds in turn, from the start
// of both steps, median ns a test (Bullet of the same runs): capsule-
// capsule 211 (128) before, 190 (135) after, the median of each round's
// ratio to Bullet 1.59x and 1.45x; box-box 240 and 247 (its ratio 0.044x
// both), sphere-box 179 and 193 (0.085x and 0.082x), hull-hull 4,642 and
// 4,637 in an earlier such run: the machine loaded, the rounds spread by a
// third. The hull, box, sphere and capsule pair functions' code is the
// same instructions as before the first step; the hull-triangle one with
// margins takes one Transform::xform more inline. The same placed pairs'
// hash and the 3D scenes' state hashes unchanged.
//
// Where the capsule pair's contacts go (callgrind, 23,057 pair calls of
// the bench): 1,436 instructions a call, 940 of them the lanes' axis
// sets (their code 450 register copies of 1,834 instructions, SSE's two
// operands), 290 the contacts; the deepest axis often lies across both
// cores, so 18,329 of the calls' sides take two support points: 8,483
// point-edge and 4,923 edge-edge contacts, each through
// Geometry::get_closest_point_to_segment_uncapped (60 instructions a
// call). Tried and dropped, both the same to the bit (6,000 placed
// capsule pairs of four sizes, touching, apart, deep, turned, parallel,
// four margin pairs, either first, four previous axes, through three
// entries: contacts, counts, results and axes hashed, old and new equal):
// that closest point inline for the point-edge case (1,430 instructions;
// pinned to one core, 5 rounds in turn, median ns a test, Bullet of the
// same runs: capsule-capsule 184 (130) before, 182 (127) after, and the
// hull pair with margins and the hull-face one with margins changed their
// code; made in the generators themselves the same changes); the two
// support points of a side placed by Transform::xform's sums with the
// first sum shared (the ends' x and y are the same bits but for a -0),
// 1,442 instructions and 184 (125) ns, the hull pair with margins' code
// changed, and with no call left for a -0 the bare hull pair's too.
//
// The pair tests split in three units: the steps they share (the contact
// generators, SatSide, SeparatorAxisTest, the lane helpers) in
// collision_solver_sat_internal.h, two capsules in
// collision_solver_sat_capsule.cpp, two hulls in
// collision_solver_sat_hull.cpp, the rest where it was. The one unit had
// run out of GCC's inlining budget (its unit growth, 40% by default):
// with the capsule pair moved out alone the budget shrank with the unit,
// and the hull pairs then called SatSide::init and the sphere pairs
// SphereShapeSW::project_range out of line (the hull pair 2.5% more
// instructions); with the hull pair out too, the sphere-box pair's code
// moved. The main unit now takes --param=inline-unit-growth=100: from 50
// on nothing more is inlined there, and its box, sphere and mesh pairs'
// code is the same instructions as before (only report line numbers
// moved; the hull-face pair with margins inlines more). The two new units
// are below the size where the budget counts, so a change to the capsule
// or the hull pair no longer moves the others' code. In the capsule unit
// the one-axis steps (a half height that is no float) went out of line,
// each set of axes is taken in one pass, the unit is built without the
// compiler's own lane packing (-fno-tree-slp-vectorize: its shuffles of
// the scalar steps cost more than they saved) and the point-edge contact
// takes its closest point inline. Callgrind over 4,096 fixed calls of each
// pair, instructions a call: capsule-capsule 1,262 before, 1,323 moved
// alone, 1,253 now; hull-hull 34,217 and 34,024; box-box 1,068 and 1,068;
// sphere-box 743 and 743 (the bench's own capsule calls 1,437 and 1,421).
// Pinned to one core, all pairs, 5 rounds in turn, old then new, median ns
// a test (Bullet of the same runs; the machine loaded): capsule-capsule
// 183 (146: 1.37x) before, 198 (130: 1.52x) after, a second such run 199
// (1.32x) and 205 (1.38x); the capsule pair alone, 11 rounds, 204 (139:
// 1.36x) and 202 (141: 1.41x), the median of each round's new over old
// 1.03, and 7 rounds, 199 (1.44x) and 194 (1.34x); a third run of all
// pairs, 187 (1.44x) and 196 (1.41x), box-box (its code the same) 217 and
// 239 there: within this load's noise. Hull-hull 4,908 (5,541: 0.85x) and 4,459 (5,419: 0.85x),
// box-box 241 and 216, sphere-box 178 and 189, the meshes 1,213 and 1,131
// (1k), 1,321 and 1,145 (100k). Results the same to the bit (12,000
// placed capsule pairs of five sizes, one in eight against a ball, a box
// or a hull, touching, apart, deep, turned, parallel, the same basis,
// four margin pairs, either first, swapped reports, with no, a zero, a
// random and a near previous axis, with and without contacts asked,
// through three entries; 8,000 placed hull pairs of 13 hulls, with and
// without margins and a previous axis, either first: contacts, counts,
// results and axes hashed, old and new equal; the 3D scenes' state hashes
// unchanged). Tried and dropped: SatSide::init always inline in the one
// smaller unit (the hull and sphere pairs' code still moved); a unit
// growth of 41 to 49 for the main unit (the hull or the sphere pairs'
// code still differs); each set's normalising, both projections and the
// overlap in one pass per set (the same instructions); the capsule unit
// with its functions aligned to 64 bytes, or without inlining small
// functions (the same instructions, no time seen).
//
// The capsule pair built a second time for processors with AVX, as the 2D
// capsule pair is (target("avx"), no FMA; picked by sat_3d_avx_paths, set
// at start-up from sat_cpu_has_avx in servers/sat_lanes.h, the processor
// test the 2D flag now takes too): the lanes' code in the three-operand
// forms, 1,134 instructions with 79 register copies where the base build
// has 1,501 with 424. Callgrind, the bench's own pair calls: 1,365
// instructions a call before, 1,066 after. Pinned to one core, capsule
// pair alone, rounds in turn, old then new, median ns a test (Bullet of
// the same runs): with the machine loaded, 240 (209: 1.15x) and 224 (207:
// 1.08x), 5 rounds, and 244 (209) and 234 (177), 7 rounds; quieter, 187
// (125: 1.50x) and 186 (134: 1.39x), and 189 (129: 1.47x) and 188 (133:
// 1.41x), 7 rounds each: the copies cost little time of their own
// (the chains of roots and divisions set it), a gain only where the core
// is shared. All pairs, 5 rounds (the flattened build below): box-box 209
// and 213, sphere-box 177 and 186, hull-hull 4,950 and 5,062, the meshes
// 1,117 and 1,098 (1k), 1,251 and 1,250 (100k): within the load's noise,
// their units' code the same
// instructions as before (compared function by function, the 2D unit's
// too). Results the same to the bit (6,000 placed capsule pairs of random
// sizes, crossed, side by side within a hair of touching, deep, apart,
// parallel, turned by eighths, far from the origin, with and without
// margins and a previous axis (zero or not), either first, through both
// entries and with no contacts asked: contacts, counts, results and axes
// hashed, old and new equal and both builds equal; the 3D scenes' and the
// 2D scenes' state hashes unchanged). Tried and dropped: the AVX build
// flattened, its contacts (SeparatorAxisTest::generate_contacts) inlined
// and in the three-operand forms too (1,016 instructions a call, 1,691
// instructions of code; 190 and 192 ns against 186 and 188 without, the
// two quieter runs above, 191 against 190 old in 9 more rounds); a
// guarded static for the processor test (GCC then inlined differently in
// two of the 2D unit's pair functions).
//
// Tried and dropped, the capsule pair's roots and divisions issued
// together (results the same to the bit both times: 6,000 placed capsule
// pairs of every style through both builds and all entries hashed, old
// and new equal). Pinned to one core, capsule pair alone, 9 rounds in
// turn, old then new, median ns a test (Bullet of the same runs): the
// three sets of axes in one pass, one gap test for all nine (about 1,316
// instructions a call against 1,066: the edge-ball set's early exit no
// longer saves the other two), 192 (132: 1.45x) before, 199 (130: 1.53x)
// after; all three sets normalised before the edge-ball set's
// projections, its early exit kept (about 1,230 instructions a call: the
// pairs it finds apart pay the other sets' roots), 199 (143: 1.39x)
// before, 204 (149: 1.37x) after. The early exit is worth more than the
// overlap of the chains.
//
// The capsule pair's AVX build projects both capsules on one eight-lane
// vector (A's lanes low, B's high; SatCapsulePairLanes, in the compiler's
// own vector types so that it inlines into the AVX build with no target of
// its own): the transforms, divisions and sums once for both, the roots a
// half at a time, each lane the same operations. The base build's code is
// the same instructions as before. Callgrind, the bench's own pair calls:
// 1,065 instructions a call before, 973 after. Pinned to one core, capsule
// pair alone, 9 rounds in turn, old then new, median ns a test (Bullet of
// the same runs): with the machine loaded, 227 (214) before, 210 (210)
// after, new faster in all 9 rounds; then 190 (136: 1.40x) before, 171
// (133: 1.29x) after, the median of each round's new over old 0.91. All
// pairs, 5 rounds: box-box 216 and 212, sphere-box 183 and 183,
// capsule-capsule 190 (144) and 173 (143), hull-hull 4,498 and 4,444, the
// meshes 1,190 and 1,144 (1k), 1,261 and 1,174 (100k). Results the same to
// the bit (6,000 placed capsule pairs of every style through both builds
// and all entries hashed, old and new equal; both builds still equal; the
// 3D scenes' state hashes unchanged).
// Tried and dropped: the balls' and the edges' sets normalised as one
// eight-lane vector too (983 instructions a call, the joins and splits
// cost more than the divisions saved; 9 rounds in turn against the above,
// 166 (128) before, 173 (128) after, the median of new over old 1.04).
//
// The capsule pair's lane steps written once, in the compiler's vector
// operators, for four lanes and for eight (templates over the vector
// type; the steps that differ by width, the root, the sign mask, the fills
// and the halves taken in double, overloaded, the eight-lane ones with an
// AVX target of their own, which the AVX build inlines). The AVX build
// takes the balls' and the edges' sets on one eight-lane vector: one
// VSQRTPS and three VDIVPS for their normalising and as many for each
// capsule's projection, where there were two and six, and one root for
// the edge-ball set's projection where there were two halves. Callgrind,
// the bench's own pair calls: 975 instructions a call before, 966 after;
// pinned to one core, capsule pair alone, rounds in turn, old then new,
// median ns a test: 169 and 171 (5 rounds), 167 and 168 (9 rounds): no
// time gained, the 256-bit roots and divisions hold this processor's
// (AMD Zen 3) divider as long as two 128-bit ones. Then both capsules'
// placements put on the halves straight from memory (two broadcasts and a
// blend a value, where the four-lane copies were joined and spilled): 908
// instructions a call, 165 (130) before and 165 (125) after, 9 rounds, the
// median of new over old 0.99: the instructions do not set the time
// either. It is the chains: the degenerate-axis test of the axes taken on
// their lengths beside the divisions (zero, or infinite with every part
// finite, where every part of the normalised axis is zero; elsewhere its
// largest part is over a third, rounding and all), no longer on the
// parts after them (the previous axis, tested as given, still by its
// parts), and the divisions with no mask of their own (a zero length's
// lanes are among those replaced): 918 instructions a call, and 9 rounds,
// 165 (123: 1.34x) before, 159 (123: 1.29x) after, new faster in all 9.
// All pairs, 5 rounds: box-box 208 and 207, sphere-box 174 and 177,
// capsule-capsule 165 (124) and 159 (127), hull-hull 4,314 and 4,321, the
// meshes 1,100 and 1,098 (1k), 1,150 and 1,159 (100k), their units' code
// unchanged. The base build's pair is 1,526 instructions of code where it
// was 1,501. Results the same to the bit (8,000 placed capsule pairs of
// every style, and 6,000 at sizes and distances from 1e-39 to 3e38 with
// overflowing and vanishing axes, zero bases, infinite and NaN
// placements, short and long previous axes, through both builds and all
// entries hashed, old and new equal; both builds equal; the 3D scenes'
// state hashes unchanged). Tried and dropped: the deepest overlap's set
// picked with no branch (one mask in the axes' order, a table of places),
// 168 before and 174 after, 7 rounds (the chosen axis's loads wait on the
// mask, where a predicted branch starts them early); the gap test of all
// sets at once, the edge-ball set's exit after the others, 168 and 183
// (its early exit is still worth more); the balls' and the edges' sets
// made and normalised before the edge-ball set's exit, 166 and 161
// against 160 without; n.z·radius plus and less half the height both
// made and one kept, 160 against 159; the four-lane sets with only the
// eight-lane roots, 166 and 167.
//
// The capsule pair's contacts: which support of each capsule is a side
// (two points) was decided on the direction's z after a root and a
// division, and the height's sign by a branch on it; under callgrind's
// branch simulation those made 58% of the bench's mispredicts, the side
// test missed two times in five (the edges' and the edge-ball axes lie
// across a capsule's axis), the sign every other time. The lanes now give
// each axis' z in both capsules' frames (the same root and division, so
// the same magnitude as the contacts' direction's, whose sign alone may
// differ), the side tests are taken on the deepest lane's as soon as it
// is picked (SeparatorAxisTest::generate_capsule_contacts), and the sign
// is a mask. Callgrind, the bench's own pair calls: 977 instructions a
// call before, 989 after (the z stores), 1.44 mispredicts simulated a
// call before and 1.25 after. Pinned to one core, 9 rounds in turn, old
// then new, median ns a test (Bullet of the same runs): capsule pair
// alone, 160 (124: 1.29x) before, 156 (128: 1.22x) after, new faster in
// all 9; the sign's mask alone 161 and 161, then 166 and 162. All pairs:
// capsule-capsule 160 (131) and 155 (127), box-box 208 and 203,
// sphere-box 184 and 175, hull-hull 4,338 and 4,320, the meshes 1,100 and
// 1,095 (1k), 1,154 and 1,139 (100k), their code the same (sizes symbol by
// symbol). Results the same to the bit (8,000 placed capsule pairs of
// every style through both builds and all entries hashed, old and new
// equal; both builds equal; the 3D scenes' state hashes unchanged). Tried
// and dropped: both contact directions normalised on lanes (one root, two
// divisions where there were two and six), 159 against 156.
//
// The capsule pair's contact directions taken from the lanes: the axis
// test already holds each axis in both capsules' frames, normalised with
// the contacts' own steps; turned as the deepest axis is, those are the
// directions generate_contacts makes, but for the sign of a zero part (a
// sum of zero negated) or a NaN's payload. A zero's sign reaches a
// support point only through a sum of zero, so a direction with no zero
// x or y (z is never zero but on a side, where it is not read) and no
// NaN is taken as it is; the rest, rare but for placements of exact zeros
// such as a capsule turned half about y at an origin of -0, take the
// former steps. The contacts then need no transform nor root nor division
// before the supports. Pinned to one core, capsule pair alone, 9 rounds in
// turn, old then new, median ns a test (Bullet of the same runs): 155
// (125: 1.24x) before, 150 (125: 1.20x) after. The other units' code is
// the same (sizes symbol by symbol). Results the same to the bit (24,000
// placed capsule pairs of every style, axis-aligned bases and directions
// with zero parts, origins of -0, zero bases, sizes near 1e-30 and 1e30,
// zero heights, previous axes, through both builds and all entries,
// either first: contacts, counts, results and axes hashed, old and new
// equal; the 3D scenes' state hashes unchanged).
// Then the two sides' contact (edge-edge) inline in the capsule pair with
// the closest point's steps (the parallel sides, rare, still through the
// shared generator), and that closest point's length rooted in single
// precision (a root rounded once to a float is the double one rounded):
// 9 rounds in turn against the step above, 150 (130) before, 147 (124)
// after, the median of each round's new over old 0.97. The same hashes.
// Then the balls' and the edges' axes made and normalised before the
// edge-ball set's ranges (their roots and divisions beside that set's
// chain; the exit after it kept): 9 rounds in turn against the step
// above, 147 (128) and 146 (125), then 147 (124) and 145 (128), new
// faster or equal in all of the second 9, the median of new over old
// 0.99. The same hashes. Tried and dropped: the one point supports
// taken from the lanes too (each lane's two placed points picked by the
// turn and stored, the contacts reading the deepest lane's where no part
// is a zero or a NaN): 149 before, 153 after, the stores cost more than
// the transform saved; the one point's height added in float where both
// half heights are floats (the double sum rounded is the float sum): 148
// and 149.
// Then the balls' and the edges' set projected before the edge-ball
// set's exit too (its ranges and gap test still first): the apart pairs
// pay that set's projections, the others have both sets' chains side by
// side. 9 rounds in turn against the step above, 146 (129) and 144 (126),
// then 145 (130) and 148 (130) with two loaded rounds, then 15 rounds,
// 146 (127) before and 143 (127) after, the median of new over old 0.98.
// The same hashes. Tried and dropped: one gap test for both sets (the
// two exits as one branch): 9 loaded rounds 151 and 145, 11 more 146 and
// 145, under callgrind 6% more instructions a call and about 1% fewer
// mispredicts. From the start of these steps to the last, all pairs, 5
// rounds in turn, median ns a test (Bullet of the same runs):
// capsule-capsule 156 (128: 1.22x) before, 144 (127: 1.13x) after;
// box-box 211 and 209, sphere-box 174 and 181, hull-hull 4,340 and 4,302,
// the meshes 1,144 and 1,113 (1k), 1,169 and 1,145 (100k), their code the
// same instructions (compared function by function; only report line
// numbers moved). The capsule pair's base build (no AVX), timed over
// 1,024 placements in the test binary, 182 ns before and 180 after; the
// AVX build there 154 and 141. Tried and dropped after it: the lanes'
// directions handed to the contacts by value (the compiler still wrote
// them out and read them back): 145 before, 154 after, 9 rounds.
//
// The capsule pair's axes recorded unturned: each set's overlap stored its
// axis and both frame axes with the turn's sign put on every lane (nine
// XORs and an AND a vector); now the lanes are stored as they are made,
// with a bit a lane (a sign mask) of whether the axis is kept, and the
// sign is put on the chosen lane alone, on lanes (first through integer
// registers: 947 instructions a call, against 929 on lanes). Then each
// set's axes and frame axes written to the record as soon as the set is
// projected: the compiler had spilled the eight-lane set's frame axes and
// copied them to the record after the ranges (a load and a store each);
// now they are stored from the registers they are made in (the AVX
// build's pair 5,705 bytes of code where it was 6,187). Callgrind, the
// bench's own pair calls: 939 instructions a call before, 924 after.
// Pinned to one core, capsule pair alone, 9 rounds in turn, old then new,
// median ns a test (Bullet of the same runs): the signs on the chosen
// lane through integer registers, 145 (126: 1.16x) before and 141 (126:
// 1.11x) after, new faster in 8 of 9, a second 9 rounds 150 (133) and 149
// (132), the median of new over old 0.99; on lanes, 144 (127) and 140
// (126), 0.97, new faster in 8 of 9; with the axes recorded as projected,
// against that step 142 (125) and 132 (142), then against the start 143
// (127: 1.13x) and 130 (128: 1.06x), the median of new over old 0.92,
// new faster in 8 of 9. All pairs, 5 rounds: capsule-capsule 142 (132:
// 1.08x) before, 131 (124: 1.06x) after; box-box 210 and 201, sphere-box
// 177 and 175, hull-hull 4,272 and 4,511, the meshes 1,110 and 1,095
// (1k), 1,145 and 1,179 (100k), their code the same (sizes symbol by
// symbol: only the capsule pair's four builds changed). Results the same
// to the bit (24,000 placed capsule pairs of every style, axis-aligned
// bases, zero parts, origins of -0, zero bases, sizes near 1e-30 and
// 1e30, zero heights, margins, short, near and random previous axes,
// through both builds and all three entries, either first: contacts,
// counts, results and axes hashed, old and new equal; the 3D scenes'
// state hashes unchanged). Tried and dropped: the point-edge closest
// point's three divisions as one DIVPS (the same bits; 9 rounds in turn
// twice, the median of new over old 1.01 and 0.99: the root and the sums
// after it set that chain's time, not the three divisions).
//
// The capsule pair's eight-lane placements (each capsule on eight lanes
// of its own, the AVX build's second set) broadcast from the placements
// where the projection uses them: made up front, the compiler had shared
// each broadcast between its two uses and stored it to the stack between
// them. Each use is now a broadcast of its own, tied (an asm operand it
// does not read) to the axis the first use waits on, or to the normalised
// axis the second one does, so that the broadcasts are neither shared nor
// all hoisted to the start. Callgrind, the bench's own pair calls: 924
// instructions a call before, 952 after (the broadcasts); the base
// build's pair (no AVX, its placements held as before) 7,830 bytes of
// code where it was 8,062. Pinned to one core, capsule pair alone, 9
// rounds in turn, old then new, median ns a test (Bullet of the same
// runs): 133 (128) before, 125 (125) after, new faster in 8 of 9, the
// median of new over old 0.94; a second 9 rounds 131 (126: 1.05x) and
// 127 (123: 1.03x), 0.97, 8 of 9; a third 130 (123: 1.06x) and 126 (123:
// 1.02x), 0.97, new faster in all 9. Results the same to the bit (24,000
// placed capsule pairs of every style, axis-aligned bases, zero parts,
// origins of -0, zero bases, sizes near 1e-30 and 1e30, zero heights,
// margins, short, near and random previous axes, through both builds and
// all three entries, either first: contacts, counts, results and axes
// hashed, old and new equal, both builds equal; the 3D scenes' state
// hashes unchanged). Tried and dropped: the same broadcasts as volatile
// asm, neither shared nor moved (42 stack stores in the pair's code
// where there were 38, 13 instructions more); before the step above, the first set's A and
// B frame axes recorded with one 256-bit store (the record holding each
// set's A lanes, then its B lanes) and the contacts' side test taken in
// float (|z| at most the float nearest the threshold, which rounds down:
// the same outcome for every float), together 9 rounds 134 before and
// 132 after (new over old 0.98), then 11 rounds 133 and 133 (0.99), the
// side test alone 131 and 133 (1.00); the contacts built for AVX too, like
// the pair (a flattened AVX copy of generate_capsule_contacts: 906
// instructions a call against 924, the contacts 256 against 295), alone
// 131 and 132 over 11 rounds (1.00, new faster in 4), and after the step
// above 127 and 127 over 9 (1.00); after it, the first set's placements
// (both capsules on the halves) made the same way where used, two tied
// broadcasts and a blend a use (34 stack stores in the pair's code where
// there were 42, 19 instructions more): 129 before, 131 after, 9 rounds,
// new faster in 2.
//
// The capsule pair's second set (the AVX build's eight-lane one) recorded
// once the first set overlaps, not before its overlap is taken: a pair
// apart on the edge-ball axes stores none of its axes and frame axes.
// Callgrind, the bench's own pair calls: 953 instructions a call before,
// 956 after (the stack stores in the pair's code 95 and 102: the record
// and the spills together). Pinned to one core, capsule pair alone, old
// then new in turn, median ns a test (Bullet of the same runs): 9 rounds
// 126 (123: 1.02x) before, 125 (124: 1.01x) after, the median of new over
// old 0.99, new faster in 5; 11 rounds 127 (123) and 125 (123), 0.99, 8
// of 11; 9 rounds 127 (128: 0.99x) and 126 (125: 1.01x), 0.98, 7 of 9.
// Results the same to the bit (24,000 placed capsule pairs of every
// style, axis-aligned bases, zero components, origins of -0, zero bases,
// sizes near 1e-30 and 1e30, zero heights, margins, short and random previous
// axes, through both builds and all three entries, either first:
// contacts, counts, results and axes hashed, old and new equal; the 3D
// scenes' state hashes unchanged). Tried and dropped: the first set's
// overlap taken before the second set is projected (its ranges no longer
// kept across the second set's chains; 82 stack stores): 131 before, 142
// after, 9 rounds, new slower in all 9 (the two sets' roots and divisions
// no longer overlap); the first set's blended placements kept for their
// first use alone and blended again from tied broadcasts for the second
// (98 stack stores): 127 and 134, 9 rounds, new slower in all 9; the
// second set's rows each one asm statement, the three broadcasts taken
// into their products at once (80 stack stores where there were 95, 19
// instructions fewer): 127 and 135, 9 rounds, new slower in all 9.

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"

#include "core/dictionary.h"
#include "core/dvector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef VARLO_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

const int b3sat_placements = 1024;

struct B3satPlacement {
	Vector3 axis_A, axis_B;
	float angle_A, angle_B;
	Vector3 origin_B;
};

uint32_t b3sat_state = 7;
float b3sat_next() {
	b3sat_state = b3sat_state * 1664525u + 1013904223u;
	return (float)((b3sat_state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

Vector3 b3sat_axis() {
	Vector3 v(b3sat_next(), b3sat_next(), b3sat_next());
	return v.length_squared() < 0.01f ? Vector3(0, 1, 0) : v.normalized();
}

// B within p_reach of A's origin, both turned at random.
std::vector<B3satPlacement> b3sat_make_placements(float p_reach) {
	std::vector<B3satPlacement> out;
	for (int i = 0; i < b3sat_placements; i++) {
		B3satPlacement p;
		p.axis_A = b3sat_axis();
		p.axis_B = b3sat_axis();
		p.angle_A = b3sat_next() * 3.14159f;
		p.angle_B = b3sat_next() * 3.14159f;
		p.origin_B = Vector3(b3sat_next(), b3sat_next(), b3sat_next()) * p_reach;
		out.push_back(p);
	}
	return out;
}

std::vector<Vector3> b3sat_cloud(int p_count) {
	std::vector<Vector3> pts;
	for (int i = 0; i < p_count; i++) {
		pts.push_back(Vector3(b3sat_next(), b3sat_next(), b3sat_next()));
	}
	return pts;
}

// A flat grid of 2 × p_cells² triangles at y = 0 over [-p_cells, p_cells]².
std::vector<Vector3> b3sat_grid(int p_cells) {
	std::vector<Vector3> tris;
	for (int i = 0; i < p_cells; i++) {
		for (int j = 0; j < p_cells; j++) {
			float x0 = -p_cells + 2.0f * j, x1 = x0 + 2;
			float z0 = -p_cells + 2.0f * i, z1 = z0 + 2;
			Vector3 a(x0, 0, z0), b(x1, 0, z0), c(x0, 0, z1), d(x1, 0, z1);
			tris.insert(tris.end(), { a, b, c, b, d, c });
		}
	}
	return tris;
}

int64_t b3sat_sink = 0;

void b3sat_count(const Vector3 &p_a, const Vector3 &p_b, void *p_userdata) {
	(*static_cast<int64_t *>(p_userdata))++;
}

enum B3satPair {
	B3SAT_BOX_BOX,
	B3SAT_SPHERE_BOX,
	B3SAT_CAPSULE_CAPSULE,
	B3SAT_HULL_HULL,
	B3SAT_SPHERE_MESH_1K,
	B3SAT_SPHERE_MESH_100K,
};

struct B3satScene {
	std::vector<Vector3> hull_A, hull_B;
	std::vector<Vector3> mesh;
	std::vector<B3satPlacement> placements;
	float reach;
};

B3satScene b3sat_scene(B3satPair p_pair) {
	B3satScene s;
	b3sat_state = 7 + p_pair;
	s.hull_A = b3sat_cloud(20);
	s.hull_B = b3sat_cloud(20);
	switch (p_pair) {
		case B3SAT_SPHERE_MESH_1K:
			s.mesh = b3sat_grid(22); // 968 triangles
			break;
		case B3SAT_SPHERE_MESH_100K:
			s.mesh = b3sat_grid(224); // 100352 triangles
			break;
		default:
			break;
	}
	s.placements = b3sat_make_placements(p_pair >= B3SAT_SPHERE_MESH_1K ? 0.5f : 1.5f);
	return s;
}

// ---- Varlo ----------------------------------------------------------------

void b3sat_varlo(benchmark::State &state, B3satPair p_pair) {
	B3satScene scene = b3sat_scene(p_pair);
	std::unique_ptr<ShapeSW> a, b;
	auto make_box = []() {
		BoxShapeSW *s = new BoxShapeSW;
		s->set_data(Vector3(1, 1, 1));
		return s;
	};
	auto make_sphere = []() {
		SphereShapeSW *s = new SphereShapeSW;
		s->set_data(1.0);
		return s;
	};
	auto make_capsule = []() {
		CapsuleShapeSW *s = new CapsuleShapeSW;
		Dictionary d;
		d["radius"] = 0.5;
		d["height"] = 2.0;
		s->set_data(d);
		return s;
	};
	auto make_hull = [](const std::vector<Vector3> &p_points) {
		ConvexPolygonShapeSW *s = new ConvexPolygonShapeSW;
		DVector<Vector3> arr;
		for (const Vector3 &p : p_points) {
			arr.push_back(p);
		}
		s->set_data(arr);
		return s;
	};
	switch (p_pair) {
		case B3SAT_BOX_BOX:
			a.reset(make_box());
			b.reset(make_box());
			break;
		case B3SAT_SPHERE_BOX:
			a.reset(make_sphere());
			b.reset(make_box());
			break;
		case B3SAT_CAPSULE_CAPSULE:
			a.reset(make_capsule());
			b.reset(make_capsule());
			break;
		case B3SAT_HULL_HULL:
			a.reset(make_hull(scene.hull_A));
			b.reset(make_hull(scene.hull_B));
			break;
		default: {
			a.reset(make_sphere());
			ConcavePolygonShapeSW *m = new ConcavePolygonShapeSW;
			DVector<Vector3> arr;
			for (const Vector3 &p : scene.mesh) {
				arr.push_back(p);
			}
			m->set_data(arr);
			b.reset(m);
		} break;
	}
	bool mesh = p_pair >= B3SAT_SPHERE_MESH_1K;
	std::vector<Transform> xa, xb;
	for (const B3satPlacement &p : scene.placements) {
		xa.push_back(Transform(Matrix3(p.axis_A, p.angle_A), mesh ? p.origin_B + Vector3(0, 0.8f, 0) : Vector3()));
		xb.push_back(mesh ? Transform() : Transform(Matrix3(p.axis_B, p.angle_B), p.origin_B));
	}
	int64_t contacts = 0;
	size_t i = 0;
	for (auto _ : state) {
		CollisionSolverSW::solve_static(a.get(), xa[i], b.get(), xb[i], b3sat_count, &contacts);
		i = (i + 1) & (b3sat_placements - 1);
	}
	b3sat_sink += contacts;
	state.SetItemsProcessed(state.iterations());
	state.counters["contacts/test"] = benchmark::Counter(double(contacts) / double(state.iterations()));
}

// ---- Bullet ---------------------------------------------------------------

#ifdef VARLO_HAVE_BULLET

struct B3satBulletCount : public btCollisionWorld::ContactResultCallback {
	int64_t count = 0;
	btScalar addSingleResult(btManifoldPoint &cp, const btCollisionObjectWrapper *colObj0Wrap, int partId0, int index0, const btCollisionObjectWrapper *colObj1Wrap, int partId1, int index1) override {
		count++;
		return 0;
	}
};

btTransform b3sat_bt(const Vector3 &p_axis, float p_angle, const Vector3 &p_origin) {
	// The same basis as Matrix3(axis, angle), copied entry by entry.
	Matrix3 m(p_axis, p_angle);
	btMatrix3x3 b(m.elements[0][0], m.elements[0][1], m.elements[0][2], m.elements[1][0], m.elements[1][1], m.elements[1][2], m.elements[2][0], m.elements[2][1], m.elements[2][2]);
	return btTransform(b, btVector3(p_origin.x, p_origin.y, p_origin.z));
}

void b3sat_bullet(benchmark::State &state, B3satPair p_pair) {
	B3satScene scene = b3sat_scene(p_pair);
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher(&config);
	btDbvtBroadphase broadphase;
	btCollisionWorld world(&dispatcher, &broadphase, &config);

	std::unique_ptr<btCollisionShape> a, b;
	std::unique_ptr<btTriangleMesh> tri_mesh;
	auto hull = [](const std::vector<Vector3> &p_points) {
		btConvexHullShape *s = new btConvexHullShape();
		for (const Vector3 &p : p_points) {
			s->addPoint(btVector3(p.x, p.y, p.z), false);
		}
		s->recalcLocalAabb();
		return s;
	};
	switch (p_pair) {
		case B3SAT_BOX_BOX:
			a.reset(new btBoxShape(btVector3(1, 1, 1)));
			b.reset(new btBoxShape(btVector3(1, 1, 1)));
			break;
		case B3SAT_SPHERE_BOX:
			a.reset(new btSphereShape(1));
			b.reset(new btBoxShape(btVector3(1, 1, 1)));
			break;
		case B3SAT_CAPSULE_CAPSULE:
			a.reset(new btCapsuleShapeZ(0.5, 2));
			b.reset(new btCapsuleShapeZ(0.5, 2));
			break;
		case B3SAT_HULL_HULL:
			a.reset(hull(scene.hull_A));
			b.reset(hull(scene.hull_B));
			break;
		default: {
			a.reset(new btSphereShape(1));
			tri_mesh.reset(new btTriangleMesh());
			for (size_t t = 0; t + 2 < scene.mesh.size(); t += 3) {
				const Vector3 &p = scene.mesh[t], &q = scene.mesh[t + 1], &r = scene.mesh[t + 2];
				tri_mesh->addTriangle(btVector3(p.x, p.y, p.z), btVector3(q.x, q.y, q.z), btVector3(r.x, r.y, r.z));
			}
			b.reset(new btBvhTriangleMeshShape(tri_mesh.get(), true));
		} break;
	}
	bool mesh = p_pair >= B3SAT_SPHERE_MESH_1K;
	btCollisionObject obj_a, obj_b;
	obj_a.setCollisionShape(a.get());
	obj_b.setCollisionShape(b.get());
	std::vector<btTransform> xa, xb;
	for (const B3satPlacement &p : scene.placements) {
		xa.push_back(b3sat_bt(p.axis_A, p.angle_A, mesh ? p.origin_B + Vector3(0, 0.8f, 0) : Vector3()));
		xb.push_back(mesh ? btTransform::getIdentity() : b3sat_bt(p.axis_B, p.angle_B, p.origin_B));
	}
	B3satBulletCount count;
	size_t i = 0;
	for (auto _ : state) {
		obj_a.setWorldTransform(xa[i]);
		obj_b.setWorldTransform(xb[i]);
		world.contactPairTest(&obj_a, &obj_b, count);
		i = (i + 1) & (b3sat_placements - 1);
	}
	b3sat_sink += count.count;
	state.SetItemsProcessed(state.iterations());
	state.counters["contacts/test"] = benchmark::Counter(double(count.count) / double(state.iterations()));
}

#endif

} // namespace

// clang-format off
#define B3SAT_PAIR(m_name, m_pair)                                      \
	BENCHMARK_CAPTURE(b3sat_varlo, m_name, m_pair);                     \
	B3SAT_PEER(m_name, m_pair)
#ifdef VARLO_HAVE_BULLET
#define B3SAT_PEER(m_name, m_pair) BENCHMARK_CAPTURE(b3sat_bullet, m_name, m_pair);
#else
#define B3SAT_PEER(m_name, m_pair)
#endif
B3SAT_PAIR(box_box, B3SAT_BOX_BOX)
B3SAT_PAIR(sphere_box, B3SAT_SPHERE_BOX)
B3SAT_PAIR(capsule_capsule, B3SAT_CAPSULE_CAPSULE)
B3SAT_PAIR(hull20_hull20, B3SAT_HULL_HULL)
B3SAT_PAIR(sphere_mesh_1k, B3SAT_SPHERE_MESH_1K)
B3SAT_PAIR(sphere_mesh_100k, B3SAT_SPHERE_MESH_100K)
// clang-format on
