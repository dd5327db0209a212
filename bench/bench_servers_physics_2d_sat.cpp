/*************************************************************************/
/*  bench_servers_physics_2d_sat.cpp                                     */
/*************************************************************************/
// Pair tests per second of the 2D narrow phase on 1024 fixed placements of
// each pair (about half of them touching), every contact count sunk:
//   Sat<pair> ...... sat_2d_calculate_penetration with a contact callback
//   SatDirect ...... circle-octagon through sat_2d_circle_convex_polygon, the
//                    path the server's contact pairs take
//   Box2D<pair> .... Box2D 2.4.1's manifold function on the same shapes and
//                    placements, as a peer; built only when the bench target
//                    defines VARLO_HAVE_BOX2D and links box2d (Debian
//                    libbox2d-dev; never linked into the engine).
// Pairs: octagon-octagon (b2CollidePolygons), box-box (b2CollidePolygons),
// circle-octagon (b2CollidePolygonAndCircle), capsule-capsule (Box2D 2.4 has
// no capsule: a 0.02-wide box with a polygon skin of the capsule's radius,
// through b2CollidePolygons).
//
// Figures (RelWithDebInfo -O2, µs per 1,024 pair tests, medians of five runs
// taken in turn with the program before, pinned to one core; ratio to
// Box2D's of the same run, median of the five). After: the rectangle pair's
// four faces in four SSE2 lanes; the vector forms stop at the first group of
// four lanes holding a separating axis; their folds halve in floats where
// the halves are exact (the bits of the double arithmetic); a side's world
// points kept as x and y arrays the lanes read in place; a rectangle's
// corners from two products per column:
//   pair                  before        after         Box2D
//   octagon-octagon       373 (1.96)    284 (1.41)    182-217
//   box-box               283 (2.12)    178 (1.31)    126-140
//   circle-octagon        343 (9.06)    260 (6.89)    35.5-38.3
//   capsule-capsule       281 (2.58)    236 (2.08)    100-121
//   SatDirect circle-oct  323 (8.67)    234 (6.11)
// Later (same way, five runs each of the program before and after in
// turn): the circle-polygon point and edge groups in one pass over the
// points splatted once, that pass unrolled; a polygon side's points and a
// polygon's supports four at a time; the sixteen overlaps of the polygon
// pairs folded as their least lane:
//   pair                  before        after         Box2D
//   octagon-octagon       296 (1.46)    262 (1.28)    200-270
//   box-box               176 (1.28)    177 (1.27)    136-178
//   circle-octagon        269 (7.24)    234 (6.28)    36.6-41.0
//   capsule-capsule       236 (2.10)    234 (2.08)    108-141
//   SatDirect circle-oct  233 (6.28)    201 (5.37)
// Later still (same way): both placements checked finite in four lanes
// of integer compares instead of sixteen scalar tests, a shape's refusal
// (line, concave, ray, custom) asked of it only when its type has no row,
// the polygon pair's axes all made usable before any is projected, a
// polygon's points read four at a time from their stored rows (also in
// the circle-polygon groups, instead of a table of splats); instructions
// per test from callgrind over the 1,024 placements:
//   pair                  before             after              Box2D
//   octagon-octagon       259 (1.30) 1,721   234 (1.16) 1,551   200-209
//   box-box               175 (1.28)   895   161 (1.17)   814   136-139
//   circle-octagon        221 (5.98) 1,426   207 (5.61) 1,227   36.8-37.2
//   capsule-capsule       236 (2.10) 1,064   224 (2.01)   983   111-117
//   SatDirect circle-oct  199 (5.39) 1,234   180 (4.91) 1,065
// Tried and dropped (same bits): the capsule and polygon pairs' groups of
// four axes all made before the first gap is looked at, 10-15 % slower
// (most separated pairs stop at the first group); the rectangle's corners
// read four at a time, the rectangle's and capsule's supports inlined into
// the contact generation, a polygon side's set-up forced inline: no
// faster.
// The direct circle-octagon test runs about 1,070 instructions at about
// three a cycle: it is bound by the count of operations,
// not by the latency of its roots and divisions. What stays is the
// arithmetic the bits need: sixteen axes normalised, the circle's scale
// along each (a root), eight projections per axis.
// Axes estimated first (a reciprocal square root, float folds, a
// conservative allowance) and made exactly only where they could separate
// or be the least overlap measured slower for these shapes: the estimate
// still needs both polygons' full ranges, which are most of an axis' cost.
// Also tried and dropped (same bits, five runs of each in turn, callgrind
// instructions per test): the contacts' foot on an edge's line and their
// move onto a line inline in the solver instead of the calls to Geometry
// and Vector2 (1,551 to 1,545 octagon-octagon, 814 to 807 box-box, 983 to
// 979 capsules, 1,227 to 1,222 circle-octagon, 1,065 to 1,063 direct), and
// with it -fno-math-errno on the servers (1,544, 800, 973, 1,220, 1,059):
// octagon-octagon 1-2.5 % slower in each of three rounds, the others
// moving either way by up to 3.5 %: nothing beyond the noise. The axes'
// roots are already SQRTPS; the scalar roots left are the contacts' few.
// Later (five runs each of the program before and after in turn, pinned
// to one core; callgrind instructions per test): a rectangle's and a
// polygon's contact supports read as corner and point numbers from the
// world points the side stored for the axes, instead of transformed again,
// in the separator's pairs and the direct circle pairs:
//   pair                  before             after              Box2D
//   octagon-octagon       239 (1.17) 1,551   238 (1.18) 1,538   201-207
//   box-box               162 (1.17)   815   146 (1.06)   804   137-142
//   circle-octagon        208 (5.57) 1,227   202 (5.43) 1,220   37.0-38.1
//   capsule-capsule       231 (2.02)   984   231 (2.05)   984   111-161
//   SatDirect circle-oct  187 (4.98) 1,065   181 (4.84) 1,065
// (box-box's time falls more than its count, likely as the rectangle's
// supports are no longer written a coordinate at a time by index.)
// Tried and dropped after that (same bits, checked against the forms they
// replace; µs per 1,024 tests, medians of runs of the program before and
// after in turn on one core; callgrind instructions per test):
//   a rectangle's support corners decided from the unnormalised local
//   direction, its squares compared in double with the threshold's square
//   under a proven margin (the root and divisions only within 2^-19 of the
//   threshold): box-box 146 to 145 (1.01 to 1.02), 804 to 804 instructions:
//   the double squares cost what the root and divisions did, and the
//   corners' choice was never on the critical path (it is predicted);
//   the circle-polygon axis from point 0 tested alone before the first
//   eight axes (in a double model of the placements it separates 472 of
//   the 525 that are apart):
//   the direct pair 178 to 185, 1,065 to 1,060, the general query 201 to
//   226, 1,220 to 1,256: the lone axis' root, division and range sit in
//   front of every pair that touches, and its branch goes either way;
//   the general query's unmoved, margin-free circle-polygon pairs handed
//   to the direct pair: 1,220 to 1,236 (its checks run twice; the
//   separator is no dearer than the direct pair).
// What stays for circle-octagon is latency as much as count: perf's
// samples gather behind the axes' SQRTPS and DIVPS and the circle's scale
// root that waits on them.
// Later (µs per 1,024 tests, medians of five runs of the program before
// and after in turn on one core, ratio to Box2D's of the same run;
// callgrind instructions per test): the capsule pair's last two axes
// measured on both capsules in one group of four lanes (A's in the low
// two, B's in the high two) instead of two groups half unused; its six
// axes made in lanes from both capsules' ends rather than stored a number
// at a time and read back four at a time (such a load waits for all the
// stores: perf put 8 % of the pair function's samples on it); a
// capsule's far point along an axis from minus the basis' product that
// gives the near one:
//   pair                  before             after              Box2D
//   capsule-capsule       173 (1.54)   983   157 (1.39)   892   106-117
// (the other pairs unchanged: 1,547, 818, 1,219 and 1,065 instructions.)
// Tried and dropped (same bits): a polygon side's copies of its first
// point stored as a whole group and the edge vectors shuffled from whole
// groups, so their loads read one store each (perf had half of
// sat_edge_vectors' samples on its unaligned load): 1,547 to 1,589
// octagon-octagon, 1,219 to 1,245 circle-octagon, 1,065 to 1,076 direct;
// over 30 runs each in turn the fastest runs equal (149 and 115 µs) and
// the medians within the noise (189 to 185, 131 to 126).
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of twelve runs of the program before and after
// in turn on one core): the entry reads the pair's kind (which shapes move,
// whether there are margins) from one table indexed by the lanes of the
// motions and margins that compare unequal to zero, instead of six scalar
// compares and a chain of branches over eight tables, and calls the pair
// from one of two branches (in order or exchanged) instead of swapping
// five pointers first:
//   pair                  before             after              Box2D
//   octagon-octagon       219 (0.93) 1,547   211 (0.89) 1,534   229-234
//   box-box               115 (0.89)   818   119 (0.85)   806   130-135
//   circle-octagon        188 (7.94) 1,219   187 (7.40) 1,208   23-25
//   capsule-capsule       156 (1.45)   893   156 (1.41)   881   109-114
//   SatDirect circle-oct  158 (6.68) 1,065   158 (6.38) 1,065
// (the times swing between two levels some 30 % apart on this loaded
// machine, both programs alike: only the counts tell the 13 instructions
// saved per test.) Tried and dropped (same bits): the capsule pair's
// support directions in generate_contacts taken from the directions its
// ranges normalised (the kept axis' lane; the capsule whose direction is
// the lane's negated only when it has no zero and no infinite coordinate,
// as -0 and +0 differ there), saving two roots and four divisions per
// touching pair: 881 to 896 instructions (the lanes' stores and the
// search for the kept axis cost more), 153 to 155 µs over five runs in
// turn.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of five runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run): the circle-
// polygon pairs answer from the axis of the polygon's point 0 alone when a
// bound made in floats without that axis' root and divisions (the circle's
// and the polygon's reach along the line from point 0 to the centre, from
// the bases' products, and an allowance of 2^-12 of the pair's magnitude,
// far above what the axis test's roundings can take) shows the circle
// beyond the polygon there: that axis is the first and it separates, so
// its answer and hint are the loop's (454 of the 525 placements that are
// apart); without a hint the answer comes before either side is made. A
// convex polygon keeps the reach of its points for it. The entry reads
// the shapes' types from a field the shapes with a row set, not through
// two virtual calls:
//   pair                  before             after              Box2D
//   octagon-octagon       147 (1.01) 1,534   150 (1.03) 1,521   146-169
//   box-box                71 (0.76)   806    71 (0.77)   793    92-105
//   circle-octagon        142 (8.86) 1,207   137 (8.05) 1,069   15.3-17.4
//   capsule-capsule       123 (1.58)   881   116 (1.54)   867    75-114
//   SatDirect circle-oct  114 (7.13) 1,065    97 (6.35)   931
// (octagon-octagon over six more runs in turn: 165 before, 152 after.)
// Tried and dropped (same bits): the same bound for the capsule pair's
// first axis (B's x column), answering 318 of the placements from it:
// 867 to 905 instructions, as the capsules' first group of four axes costs
// little more than the bound that all pairs then pay.
// Where the counts go (callgrind over the 1,024 placements, RelWithDebInfo
// -O2): circle-octagon's 1,070 instructions a test are about 115 in the
// entry (the types, the finite check, the kind, the table), about 100 for
// the polygon's side, and, in the 499 touching placements, two passes of
// eight axes of some 350 instructions each (the 64 picks over the points
// with their copies of registers are most of it) and some 350 to make
// the contact (the two supports, get_support_indices, the foot on the
// edge, the callback); capsule-capsule's 868 are about 115 in the entry,
// the first four axes in every test, the last two and the contacts in the
// 54 % that pass them.
// Tried and dropped (callgrind instructions per test; µs per 1,024 tests,
// medians of five runs of the program before and after in turn on one
// core, Box2D's of the same runs):
//   the circle-polygon edge axes all made first, and the point axes four
//   at a time only where a bound without their ranges (the circle's reach
//   and the far end along the axis from the least edge's two ends, each
//   times |w|, against (D + margins + 2^-12 M) |w|, D the least edge
//   depth) could not show them above D and free of a gap: 40 % of the
//   groups of point axes were left out (a double model of the placements
//   gives 56 %), but the two halves no longer share the points' splats,
//   the bound and the pair's magnitude cost some 60 instructions, and the
//   placements that an edge separates make their axes again in the
//   loop's order: 1,070 to 1,182 instructions, 931 to 1,028 direct;
//   136 to 154 µs, direct 115 to 126 (Box2D 16.2 and 18.8);
//   the capsule pair's six axes folded before the separator is made (when
//   there is no hint to test first), so that a separated pair never
//   makes it: 868 to 873 instructions (its stores were not what costs);
//   the entry's refusals and the shapes' own types in a cold function
//   called last, so that the common path saves no registers for them:
//   GCC 12 keeps the same saved registers, the counts stay 1,521, 793,
//   1,070 and 868.
// A third of the eight-axis pass is register copies (109 MOVAPS of some
// 350): a pick's MAXPS and MINPS overwrite their first operand, and
// d > hi ? d : hi needs the point's projection there. The picks written
// hi > d ? hi : d instead (the same bits for any decision while every
// projection is a number: they differ only in a zero's sign and in which
// NaN is kept) give 1,521 to 1,491 octagon-octagon, 1,070 to 1,053
// circle-octagon, 931 to 913 direct; but a world point can overflow to
// infinity (and then a projection to NaN) for finite placements near the
// float limits, where the loops skip it and that form would not.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of five runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run): the circle-
// polygon pairs take those picks when the magnitude the bound for point 0
// already makes is below 2^40 with a radius not negative (the centre and
// every world point are then within about 2^40, every projection a
// number); other placements take the loops:
//   pair                  before             after              Box2D
//   octagon-octagon       143 (0.94) 1,521   144 (0.98) 1,521   146-191
//   box-box                69 (0.74)   793    70 (0.75)   793    92-114
//   circle-octagon        120 (7.68) 1,070   120 (7.50) 1,057   15.5-19.9
//   capsule-capsule       110 (1.46)   868   110 (1.41)   868    75-80
//   SatDirect circle-oct   99 (6.22)   931    97 (6.05)   923
// (the times move within the noise; only the counts show the saving.)
// The polygon pair's picks would need their own check that its points are
// small (by estimate some ten instructions a side against the 30 the
// order saves octagon-octagon, not built).
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of five runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run): a convex
// polygon notes in set_data whether its normals lie apart (no two with a
// cosine above 0.998, none longer than 1.0001), so that no direction at
// most 1.0001 long passes the support threshold with two of them; the
// circle-polygon and polygon pairs' passes hand the edge of the least
// overlap to the contact making, and get_support_indices answers with
// that edge, without the search, when its normal passes (then it is the
// search's first). It skips the search in 253 of circle-octagon's 499
// touching placements and in one of the two searches of 70 % of the
// octagon pairs that touch. The world supports' function forced inline
// (left as a call once it took the edge):
//   pair                  before             after              Box2D
//   octagon-octagon       157 (0.96) 1,521   156 (0.90) 1,521   159-184
//   box-box                78 (0.75)   793    79 (0.70)   779    93-115
//   circle-octagon        129 (7.16) 1,057   130 (6.94) 1,047   16.5-24.8
//   capsule-capsule       125 (1.43)   868   117 (1.29)   868    77-101
//   SatDirect circle-oct  106 (6.39)   923   101 (5.49)   914
// (the times move within the noise of this loaded machine; box-box's
// count falls as its corners' function now inlines too.) The octagon pair
// saves some 20 instructions a test in its contacts but its axes' code
// comes out as many longer: without the edge handed over it is 1,530.
// Tried and dropped: the edge check as an inline function in front of
// the search (the search a second call): octagon-octagon 1,523, and 1,532
// with the check forced inline.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of seven runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run): the lanes'
// normalisation divides by 1 where the squared length is zero instead of
// selecting the kept vector after both divisions; a capsule's height sign
// from a sign flip and its range's ends from MAXPS and MINPS instead of
// selects, its lanes shuffled from whole loads of the bases and origins
// instead of put together a number at a time; the halves' exactness
// checked on the sizes' bits as integers (the same lanes as the float
// compares over all 2^32 patterns); the least overlap's depth as MINPS
// picks it; a circle's and a capsule's world supports, the support
// direction's normalisation, the circle-polygon pairs' point 0 and their
// clear axis' normalisation inline (GCC left them as calls), an unmoved
// circle's one support paired without the general contact table; the
// polygon pair's ranges over two groups of points a side unrolled; the
// circle-polygon groups make the circle's ranges after the polygon's
// picks (969 to 961 circle-octagon); absolute values as one AND:
//   pair                  before             after              Box2D
//   octagon-octagon       182 (0.93) 1,521   153 (0.88) 1,440   156-260
//   box-box                99 (0.74)   779    85 (0.86)   766    96-158
//   circle-octagon        149 (7.11) 1,047   118 (6.87)   959   15.5-28.4
//   capsule-capsule       142 (1.57)   868   116 (1.31)   759    77-129
//   SatDirect circle-oct  111 (5.90)   915   116 (6.09)   870
// (the times swing by some 50 % between runs of either program on this
// loaded machine: box-box's fastest runs are 70 and 71 µs, the direct
// pair's 103 and 95; only the counts are firm.) Tried and dropped (same
// bits): the rectangle and capsule pairs folding only their first lane of
// least overlap (sat_least_overlap) instead of every lane in turn: 766 to
// 747 box-box, 759 to 745 capsules, but box-box slower over seven runs
// in turn (74-78 µs before, 83-97 with it; without it, six more runs in
// turn gave medians of 73 before and 70 after): the search is a chain of
// dependent steps where the folds' branches are predicted; the
// circle-polygon groups over a constant eight lanes (five to eight
// points), unrolled: 979 to 997 circle-octagon (993 with the loop over
// the groups kept), the direct pair 885 to 893, as more registers spill
// around the unrolled picks.
// Not built: the polygon's nearest feature first. With the circle's
// centre c in the edge region of the least edge i (at s from its line),
// each point axis u_j has, in exact numbers, a depth of at least
// D + (rho_j - rho_i) + s (1 - n_i . u_j) (D edge i's depth, rho the
// circle's reach along an axis), so a root-free test per point,
// (1 - t) |c - v_j| > n_i . (c - v_j) with t from an allowance of some
// 2^-12 of the pair's magnitude, could leave out the point axes where an
// edge is kept (some half of the touching placements, by estimate), were
// the edge axes made first.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of fourteen runs of the program before and
// after in turn on one core, ratio to Box2D's of the same run, median of
// the fourteen): the capsule pair asks once whether both heights halve exactly
// in floats, for its three ranges, instead of once per range (759 to
// 747); a capsule's world supports placed in the branch that knows their
// count, not by a loop over it (to 742); the capsule pair's contacts
// paired by two branches inline instead of through the call and table of
// _generate_contacts_from_supports (to 728); both capsules' support
// directions (basis_xform_inv, then normalised) in one group of four
// lanes instead of two scalar chains of a root and two divisions each
// (to 708):
//   pair                  before             after              Box2D
//   capsule-capsule       132 (1.29)   759   122 (1.19)   708    79-126
// (the other pairs' counts unchanged: 1,439, 766, 959 and 870 direct;
// over five runs in turn of every pair none was slower, the times moving
// by up to 20 % either way with their code unchanged.) Tried and dropped
// (same bits): the capsule pair's six overlaps folded as their least lane
// (sat_least_overlap) instead of one after another: 759 to 737
// instructions but slower in each of seven runs in turn (107 to 113 µs
// medians), as the box pair was.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of five runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run): a rectangle
// side's four world corners made in four lanes (the signs flipped by XOR
// as the negation flips them, the same two sums in each lane) instead of
// a loop of scalar selects and stores:
//   pair                  before             after              Box2D
//   box-box               120 (0.89)   766   115 (0.88)   722    97-140
// (the pyramid's 5050 boxes gain the most: see the 2D scenes' history.)
// Tried and dropped (same bits over 3 x 4,096 placements of plain, far
// and stretched shapes, with and without hints, margins and swap, both
// entries; callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of five runs of the programs in turn on one
// core, Box2D's of the same runs): the circle-polygon axes measured only
// where they could be the least overlap. Any point q of the polygon's
// hull bounds both of an axis' distances below by r'(u) - |(c - q)·u|
// (r' the circle's reach along u); with q the point of the edge whose
// line the centre lies farthest beyond that is nearest the centre, an
// upper bound U of the depth of the axis along c - q (its normal made in
// floats, the points' farthest projection on it, the reach's largest
// value from the circle basis' eigenvalues, 2^-17 M) and a test on
// squares, (f·w)^2 < (R_lo - U - 2^-16 M)^2 |w|^2, rules out every axis
// that is neither the first to separate nor the one kept; the few left
// (two for the octagon: its edges come in parallel pairs, whose depths
// are equal in exact numbers) measured in one group of four lanes. It
// took 365 of the 499 touching placements (the 134 with the centre inside
// and about 70 apart declined after some 100 instructions), but the
// choice of edge, the bound and the 16 tests cost some 330 instructions
// besides the group, about what the two passes it saves cost:
//   pair                  before             after              Box2D
//   circle-octagon        107 (6.7)    958   114 (7.4)    973   15.5-16.0
//   SatDirect circle-oct   92          870   104          894
// (with the test in a function of its own, 980 and 875 instructions; its
// branches on the candidates are not predicted). A first form that made
// the edge, its ends and the farthest edge exactly before the bound
// instead of U cost 1,038 and 944.
//
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of seven runs of the program before and after
// in turn on one core, ratio to Box2D's of the same run, median of the
// seven): the unmoved capsule pair without a hint to test first builds no
// separator, its fold's state in locals and its contacts made in place of
// the call to generate_contacts (708 to 698); the point-edge contact's
// foot inline, the six overlaps folded unrolled, a range's near end as
// the origin less the basis' product instead of the product negated plus
// the origin (to 685); a flat support's unit direction taken as ±1 where
// the square of its x is a normal float (its root is then |x|: checked
// over every float), the flat test made in floats against the float below
// the double limit (to 680); the least overlap kept as its lane and sign,
// the axis read once at the end (to 670); a capsule keeps whether its
// height halves exactly (set_data), so that the pair does not ask it of
// both heights' bits every test (to 662); a support adds the half height
// in floats where it halves exactly (to 659):
//   pair                  before             after              Box2D
//   capsule-capsule        96 (1.26)   708    92 (1.16)   659    75-106
// (the other pairs' counts unchanged: 1,439, 722, 959 and 870 direct;
// their times within the noise, 140 and 144 octagon-octagon, 65 and 65
// box-box, 109 and 108 circle-octagon, 92 and 91 direct; an earlier
// seven runs gave 142 and 140, 66 and 67, 108 and 108.) Tried and dropped
// (same bits): the capsule pair's contacts as a call of their own, so
// that the axes' lanes keep their registers: 698 to 706 instructions, the
// axes' code coming out longer with it.
// Later (callgrind instructions per test; microseconds per 1,024 tests,
// medians of seven runs of the program before and after in turn on one
// core, ratio to Box2D's of the same run): a capsule keeps its half
// height where it halves exactly (set_data), so that its ranges add it
// without a multiply (659 to 654):
//   pair                  before             after              Box2D
//   capsule-capsule        99 (1.13)   659    93 (1.13)   654    80-110
// (the other pairs' counts unchanged: 1,439, 722 and 959.)
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of ten runs of the program before and after in
// turn on one core, ratio to Box2D's of the same run, median of the ten):
// the capsule pair's foot on an edge takes its root as one SQRTSS (the sum
// of squares is never below zero: std::sqrt's test for errno goes) and
// compares its 1e-10 threshold in floats against the least float at least
// 1e-10 (the same decision for all 2^32 floats, checked), a flat support's
// root the same way, and the unhinted pair asks a flag whether an overlap
// was kept instead of comparing the kept axis with zero (654 to 648); its
// axes made in one of two forms by whether both heights halve, not asked
// at each range (to 646); the entry hands shapes without a row type to a
// function of its own, called last (to 642); the placements' finite check
// as x - x in four lanes, OR-ed, and one unordered compare instead of the
// exponent's AND and compare in integers (to 634); the unhinted pair's six
// depths weighed as MINPS(dmax, |dmin|) and their signs by one compare in
// lanes, leaving one compare a lane to fold in order (to 625):
//   pair                  before             after              Box2D
//   capsule-capsule       100 (1.10)   654    95 (0.99)   625    79-131
// (the other pairs through the entry's savings: 1,439 to 1,427
// octagon-octagon, 722 to 710 box-box, 958 to 947 circle-octagon, 870 to
// 867 direct; over seven runs in turn 142 and 140 µs octagon-octagon (0.93
// and 0.93), 70 and 67 box-box (0.74 and 0.68); the times swing by some
// 40 % between runs on this loaded machine.) Tried and dropped (same
// bits): the unhinted capsule pair as a call of its own (tail-called from
// the pair function, so that its frame and saved registers are its own):
// 648 to 656; Vector2::normalize's root as SQRTSS in every pair: capsules
// 651 to 648 but circle-octagon 958 to 962 and octagon-octagon 1,439 to
// 1,440 (the code around it comes out longer); the entry's motions taken
// from the lanes the finite check loads and the margins spread by
// shuffles instead of made one lane at a time: every pair two
// instructions more. GCC 12 makes each _mm_set1_ps of a constant as a
// scalar load and a shuffle (some five a test in the capsule pair), not
// one load of the four lanes.
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of ten runs of the program before and after in
// turn on one core, ratio to Box2D's of the same run, median of the ten):
// the capsule pair's support arrays left unzeroed (each slot read is
// written first; 625 to 622) and a flat support's normal range test on
// the square's bits as one unsigned compare (the same decision for all
// 2^32 floats, checked; to 621):
//   pair                  before             after              Box2D
//   capsule-capsule        82 (1.02)   625    81 (1.02)   621    76-116
// (the other pairs' counts unchanged: 1,427, 710 and 947; the times swing
// between two levels some 35 % apart, both programs alike: only the
// count is firm.) Tried and dropped (same bits): the constants' lanes
// read from a static aligned table with _mm_load_ps: GCC folds the table
// into the same constant and still makes a scalar load and a shuffle
// (counts unchanged); the load written out as one MOVAPS in an asm
// statement, so that it cannot fold: capsules 621 to 635, circle-octagon
// 947 to 951 (the constants then cannot be rematerialised and are kept
// in registers or spilled).
// Later (callgrind instructions per test over the 1,024 placements; µs
// per 1,024 tests, medians of ten runs of the program before and after in
// turn on one core, ratio to Box2D's of the same run, median of the ten):
// the capsule pair built a second time for processors with AVX (chosen
// by a flag read once at start, the pair function only a test and two
// jumps): its lanes' code in the three-operand forms, without the
// register copies (621 to 562), and its first four axes' ranges on both
// capsules in one group of eight lanes, A's in the low four and B's in
// the high four (to 523); the base build as a function of its own, so
// that the choice saves no registers (to 504):
//   pair                  before             after              Box2D
//   capsule-capsule        87 (1.02)   621    76 (0.91)   504    80-98
// (the other pairs' times unchanged within the noise: 145 and 147
// octagon-octagon (0.93 and 0.93), 74 and 68 box-box, 120 and 110
// circle-octagon, 106 and 97 direct; counts 1,427 to 1,427.5
// octagon-octagon, 710, 947 and 867 unchanged.) Tried and dropped (same
// bits): the AVX build's lanes made once for both groups of axes, the
// last two axes also in eight lanes, and the ends made in eight lanes (x
// in the low four, y in the high four, from one 8-byte broadcast and a
// lane permute per column): 504 to 472 instructions but slower, 70 to 86
// µs over ten runs in turn (the fastest 68 and 80); the ends alone
// (492) and the eight-lane last group alone (502) were each as slow.
// The general circle-polygon pair built twice the same way: 947 to 852
// instructions circle-octagon, but 108 and 108 µs over eight runs in turn
// (Box2D 16.2): its passes wait on their roots and divisions, not on the
// register copies. The AVX capsule pair's last group made before the
// first group's gap is looked at (so that its roots overlap the first
// group's): 504 to 560 instructions, 81 to 101 µs over eight runs in
// turn, as in the base build before. The build for AVX2 instead of AVX
// (integer constants broadcast in one instruction): 504 instructions as
// before, 79 and 74 µs over eight runs in turn, within the noise.
// Not built: a convex polygon whose points are exactly symmetric about
// its centre (point i + n/2 the exact negation of point i) has local
// edge normals in exactly negated pairs; where the world axes are made
// from those by the basis (the basis times a negated vector is the
// product negated), its range and the circle's on the second of a pair
// are the first's negated, the same depth and the same gap: the second
// never separates first nor is kept (a tie keeps the earlier), so a flag
// set at set_data could leave out half the edge axes. Axes made from the
// world points' differences do not pair so (the origin's addition rounds
// differently on either side). The bench's octagon is no such polygon:
// its cos and sin of float angles give point 4 as (-1, -0x1.777a5cp-24).
//
// Then the box pair taken from the entry straight to its pair function
// when both stand still without margins (the rest of the entry out of
// line): box-box 628.9 to 586.9 instructions a call, all of it before the
// pair function starts (106 to 64); CPU µs, medians of seven runs taken
// in turn on one pinned core, 68.8 to 64.1 (faster in all seven; Box2D
// 91.3-94.2 in the same runs).
// Tried and dropped (callgrind instructions per test over the 1,024
// placements; µs per 1,024 tests, medians of nine runs of the program
// before and after in turn on one core, ratio to Box2D's of the same
// run): the circle-polygon pairs' nearest feature first. With c the
// centre, q the polygon's nearest point (the foot on the edge whose region
// holds c, or the vertex whose region does, the regions found root-free in
// lanes) and d = c - q, every axis a has a depth of at least
// rho(a) + g - |d·a| (any point of the hull bounds both ends' distances;
// rho the circle's reach, g the margins), where the nearest feature's axis
// has about D = r + g - |d|. So a test on the very vectors the loop
// normalises, (d·w)^2 < K^2 |w|^2 with K = |d| - 3 A, A = 2^-12 M (the
// circle's basis within r δ <= A / 4 of a rotation, |w|^2 >= 2^-60, M
// within 2^-16 to 2^16), shows an axis free of a gap and deeper than
// D + A; the at most four axes it leaves (the nearest feature's, an edge
// parallel to it, an end's or a far point's axis near a tie) were made
// exactly as the loop makes them in one group of lanes, folded in its
// order, and their least depth confirmed at most D + A. It answered 352
// of the 570 placements point 0's bound leaves (declined: 134 with the
// centre inside, 71 apart, 13 with more axes left or too near):
//   pair                  before             after              Box2D
//   circle-octagon        109 (6.67)   947   111 (6.82)   907   16.2-16.3
//   SatDirect circle-oct   96 (5.87)   867   102 (6.29)   819
// (faster in none of the nine runs of the direct pair.) The answered
// placements' chain is serial: the regions, a division and a root for d,
// the test, the gather of the axes left, then one group's root, division,
// picks and fold, where the two passes' groups overlap each other. With
// the four axes chosen from the region alone instead (the edge, its ends
// and the edge opposite it, kept by set_data; a vertex's two edges and
// the next point), so that the group runs beside the test, too many near
// ties fell outside them (a far point's axis nearly along d): 387 of the
// 436 declined, 144 with the test against q and the two ends (or
// neighbours) as hull points, 85 with a vertex's farthest point in place
// of its next one, 1,122, 1,045 and 1,004 instructions direct; the
// vertices' axes taken from the test again, 946. The first form with
// d's length from a reciprocal root estimate instead of the root (the
// allowances widened to take its error): 819 to 824 instructions direct,
// 98 to 101 µs over five runs in turn (the program before 98).

#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/dvector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#ifdef VARLO_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

const int bsat_placements = 1024;
const float bsat_capsule_radius = 0.5f;
const float bsat_capsule_height = 2.0f; // between the end circles' centres

struct BsatPlacement {
	float angle_A, angle_B;
	float x_B, y_B;
};

// Deterministic placements (xorshift): A at the origin, B within 2.5.
const std::vector<BsatPlacement> &bsat_placements_list() {
	static std::vector<BsatPlacement> list;
	if (list.empty()) {
		uint32_t state = 2463534242u;
		auto next = [&state]() {
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			return float((state >> 8) / 16777216.0);
		};
		for (int i = 0; i < bsat_placements; i++) {
			BsatPlacement p;
			p.angle_A = next() * 6.2831853f;
			p.angle_B = next() * 6.2831853f;
			p.x_B = next() * 5 - 2.5f;
			p.y_B = next() * 5 - 2.5f;
			list.push_back(p);
		}
	}
	return list;
}

std::vector<Vector2> bsat_octagon() {
	std::vector<Vector2> pts;
	for (int i = 0; i < 8; i++) {
		float a = i * 6.2831853f / 8;
		pts.push_back(Vector2(std::cos(a), std::sin(a)));
	}
	return pts;
}

void bsat_count(const Vector2 &, const Vector2 &, void *p_userdata) {
	++*static_cast<int *>(p_userdata);
}

enum BsatPair {
	BSAT_OCTAGONS,
	BSAT_BOXES,
	BSAT_CIRCLE_OCTAGON,
	BSAT_CAPSULES,
};

struct BsatShapes {
	ConvexPolygonShape2DSW octagon;
	RectangleShape2DSW box;
	CircleShape2DSW circle;
	CapsuleShape2DSW capsule;

	BsatShapes() {
		DVector<Vector2> pts;
		for (const Vector2 &p : bsat_octagon()) {
			pts.push_back(p);
		}
		octagon.set_data(pts);
		box.set_data(Vector2(1, 1));
		circle.set_data(1.0);
		capsule.set_data(Vector2(bsat_capsule_radius, bsat_capsule_height));
	}
};

// The placements as the server's transforms of A and of B.
void bsat_transforms(std::vector<Matrix32> &r_xa, std::vector<Matrix32> &r_xb) {
	for (const BsatPlacement &p : bsat_placements_list()) {
		r_xa.push_back(Matrix32(p.angle_A, Vector2()));
		r_xb.push_back(Matrix32(p.angle_B, Vector2(p.x_B, p.y_B)));
	}
}

void BM_Sat(benchmark::State &state) {
	static BsatShapes shapes;
	const Shape2DSW *A = nullptr, *B = nullptr;
	switch (state.range(0)) {
		case BSAT_OCTAGONS: A = B = &shapes.octagon; break;
		case BSAT_BOXES: A = B = &shapes.box; break;
		case BSAT_CIRCLE_OCTAGON:
			A = &shapes.circle;
			B = &shapes.octagon;
			break;
		default: A = B = &shapes.capsule; break;
	}
	std::vector<Matrix32> xa, xb;
	bsat_transforms(xa, xb);
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < bsat_placements; i++) {
			sat_2d_calculate_penetration(A, xa[i], Vector2(), B, xb[i], Vector2(), bsat_count, &contacts);
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * bsat_placements);
}
BENCHMARK(BM_Sat)->ArgName("pair")->DenseRange(BSAT_OCTAGONS, BSAT_CAPSULES);

// The direct circle-polygon pair the server's contact pairs take (the same
// axes and bits as the query above, no dispatch, no callback per point).
void BM_SatDirect(benchmark::State &state) {
	static BsatShapes shapes;
	std::vector<Matrix32> xa, xb;
	bsat_transforms(xa, xb);
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < bsat_placements; i++) {
			Vector2 hint, point_circle, point_other;
			int pairs = 0;
			if (sat_2d_circle_convex_polygon(&shapes.circle, xa[i], &shapes.octagon, xb[i], &hint, point_circle, point_other, pairs)) {
				contacts += pairs;
			}
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * bsat_placements);
}
BENCHMARK(BM_SatDirect)->ArgName("pair")->Arg(BSAT_CIRCLE_OCTAGON);

#ifdef VARLO_HAVE_BOX2D
void BM_Box2D(benchmark::State &state) {
	b2PolygonShape octagon, box, capsule;
	std::vector<b2Vec2> pts;
	for (const Vector2 &p : bsat_octagon()) {
		pts.push_back(b2Vec2(p.x, p.y));
	}
	octagon.Set(pts.data(), int(pts.size()));
	octagon.m_radius = 0;
	box.SetAsBox(1, 1);
	box.m_radius = 0;
	capsule.SetAsBox(0.01f, bsat_capsule_height * 0.5f);
	capsule.m_radius = bsat_capsule_radius;
	b2CircleShape circle;
	circle.m_radius = 1;

	std::vector<b2Transform> xa, xb;
	for (const BsatPlacement &p : bsat_placements_list()) {
		xa.push_back(b2Transform(b2Vec2(0, 0), b2Rot(p.angle_A)));
		xb.push_back(b2Transform(b2Vec2(p.x_B, p.y_B), b2Rot(p.angle_B)));
	}
	const int pair = int(state.range(0));
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < bsat_placements; i++) {
			b2Manifold manifold;
			switch (pair) {
				case BSAT_OCTAGONS: b2CollidePolygons(&manifold, &octagon, xa[i], &octagon, xb[i]); break;
				case BSAT_BOXES: b2CollidePolygons(&manifold, &box, xa[i], &box, xb[i]); break;
				case BSAT_CIRCLE_OCTAGON: b2CollidePolygonAndCircle(&manifold, &octagon, xb[i], &circle, xa[i]); break;
				default: b2CollidePolygons(&manifold, &capsule, xa[i], &capsule, xb[i]); break;
			}
			contacts += manifold.pointCount;
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * bsat_placements);
}
BENCHMARK(BM_Box2D)->ArgName("pair")->DenseRange(BSAT_OCTAGONS, BSAT_CAPSULES);
#endif

} // namespace
