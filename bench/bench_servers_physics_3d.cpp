/*************************************************************************/
/*  bench_servers_physics_3d.cpp                                         */
/*************************************************************************/
// CPU milliseconds per step of whole 3D scenes, stepped at 1/60 s under
// gravity 9.80665, each scene beside the same one in Bullet 3.24 (Debian
// libbullet-dev; built only when the bench target defines
// VARLO_HAVE_BULLET, never linked into the engine), both set up as a game
// would: the bodies may sleep (a RigidBody's default, Bullet's too) and
// Bullet's solver runs the server's 8 iterations instead of its own 10:
//   Pile ...... 3,000 boxes (8 × 8 columns of 47 layers of 2 × 2 × 2 boxes,
//               mass 2, each layer shifted by -0.35) falling on a static
//               ground box, 200 steps
//   Tower ..... a 20-high tower of 2 × 2 × 2 boxes, 200 steps
//   Pyramid ... a square pyramid of 204 boxes of 1 × 1 × 1 (layers of 8 × 8
//               down to 1), each layer on the gaps of the one below, on the
//               ground box, 600 steps
//   Spheres ... 1,000 spheres of radius 0.5 in a 10 × 10 × 10 lattice 1.1
//               apart, each layer shifted a little, dropped onto the ground
//               box, 600 steps
//   Pen ....... the same spheres dropped into a pen of five static boxes
//               (floor and four walls), 600 steps
//   Fall ...... 1,000 spheres of radius 0.5, mass 1, in a 10 × 10 × 10
//               lattice 1.2 apart, each layer set off by a few centimetres,
//               dropped onto a static plane, 600 steps
// Each run builds the scene outside the timing; the counters are the mean
// CPU milliseconds per step (and per step of each 200 steps of a longer
// run), the height of the lowest box of the first column (or the tower's
// top, or the pyramid's top) at the end, to show the stacks held, the
// bodies still awake at the end, and "sink": how far the deepest body
// reaches below the ground's top (y = 0) at the end.
//
// Figures (RelWithDebInfo -O2, CPU ms per step pinned to one core, median
// of 5 repetitions taken in random turn, each ratio to Bullet of the same
// run; two runs of each program taken one after the other on a shared
// machine at load 13-22, whose Bullet figures moved by up to 10 %). Before:
// the server with the octree broad phase; after: the server's own tree of
// grown boxes with a record per two entries whose grown boxes meet, the
// island walk and setup handing constraints on in flat arrays (with the
// cache lines each solve reads), a contact pair's solver data first in it,
// and a body's island mark and constraint list first in it:
//   scene    before ms (ratio)          after ms (ratio)           Bullet
//   Pile     64.8, 69.0 (1.34, 1.54)    42.0, 42.4 (0.96, 0.92)    43.7-48.5
//   Tower    0.140, 0.135 (2.69, 2.63)  0.133, 0.133 (2.63, 2.63)  0.050-0.052
//   Pyramid  0.347, 0.355 (0.41, 0.41)  0.325, 0.325 (0.40, 0.39)  0.82-0.86
//   Spheres  13.2, 14.1 (1.60, 1.69)    10.2, 9.1 (1.33, 1.09)     7.7-8.4
//   Pen      13.5, 14.7 (1.20, 1.33)    10.1, 10.6 (0.92, 1.02)    10.4-11.3
// Then, taken the same way (one run of each, old then new, load 26-29):
// before, the above; after, a pair of two spheres asking the line of their
// centres before the general narrow phase (five in six sphere pairs of the
// spheres scene are boxes that meet around balls that do not), and the
// island walk and setup asking for the bodies of the constraints ahead:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     42.6 (0.95)         38.6 (0.92)
//   Tower    0.138 (2.68)        0.133 (2.65)
//   Pyramid  0.325 (0.38)        0.314 (0.42)
//   Spheres  10.4 (1.30)         9.06 (1.23)
//   Pen      9.67 (0.97)         8.81 (0.92)
// Every end height, sink and awake count stayed the same. The spheres of
// the spheres scene never sleep, nor do Bullet's (999 of 1,000 awake after
// 600 steps); the server's one island splits into 68 by the end, and a
// step walks 6,400 to 15,500 pairs of which 1,400 to 1,700 touch.
// The server's tower sways (its top box moves at 0.2 m/s after 200 steps)
// and never sleeps; Bullet's does. Its boxes start touching, and a contact
// acts only once the boxes overlap, so each box falls a step longer than
// the one under it before it is held: the top box falls freely for about
// a dozen steps, strikes at almost 2 m/s and the tower rocks from then on.
// After 200 steps the pile is still falling over in both. Its first box
// ends 0.022 m into the ground, the deepest box 0.067 m (0.61 m with the
// octree, whose pairs began in another order); Bullet's first box 0.25 m,
// its deepest 0.73 m.
// Then (median of 5 runs taken in turn, old then new, load about 20, each
// ratio to Bullet of the same run): before, the above; after, the island
// walk following a pair of two bodies through the bodies' links without
// reading the pair, the setup asking for each pair's head, bodies and
// shape records rounds ahead, the walk leaving out of the setup a pair of
// balls that keeps nothing and is plainly apart, and the friction's square
// roots in single precision:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     28.0 (0.91)         26.7 (0.86)
//   Tower    0.115 (2.62)        0.110 (2.52)
//   Pyramid  0.265 (0.43)        0.261 (0.41)
//   Spheres  6.56 (1.47)         5.12 (1.10)
//   Pen      6.23 (1.08)         3.77 (0.65)
// Every body's transform and velocities at the end stayed the same bits.
// The spheres' ratio moves with the machine's load more than the others':
// 1.00 to 1.10 after and 1.28 to 1.48 before, in runs at other loads.
// Then (median of 5 runs taken in turn, old then new, load 8-15, each
// ratio to Bullet of the same run, the spheres' range of ratios after it):
// before, the above; after, an island of contact pairs alone solving its
// passes on flat rows (each active point's solver data and its bodies'
// places) over a compact copy of its bodies' velocities, a body of one
// sphere keeping the sphere's radius and centre for the island walk's
// apart test (asked for a link ahead), a pair of two spheres calling the
// sphere pair function without the dispatch by kind, and the solve's
// limits compared in single precision:
//   scene    before ms (ratio)          after ms (ratio)
//   Pile     30.8 (0.90)                28.9 (0.87)
//   Tower    0.128 (2.56)               0.129 (2.58)
//   Pyramid  0.304 (0.41)               0.293 (0.39)
//   Spheres  5.56 (1.03, 0.89-1.11)     5.15 (0.94, 0.87-0.95)
//   Pen      4.32 (0.64)                4.04 (0.57)
// Every body's transform and velocities at the end stayed the same bits.
// The solve is now 36 % of the spheres' step and 55 % of the tower's: a
// point's pass is a chain of dependent operations (two square roots and
// three divisions among them), and the tower's 80 points all share bodies,
// so each waits on the one before; the layout does not shorten that chain.
// Then (median of 5 runs taken in turn, old then new, pinned to one core at
// load 9-12, each ratio to Bullet of the same run): before, the above;
// after, a row's pass on four-lane registers (each lane the scalar code's
// operations in its order, the sums it spreads to every lane made on
// every lane), the normal impulse's test picking the new or the old
// velocities without a branch, the box projection inline in the narrow
// phase, the face clipping without integer divisions, and the narrow
// phase's and the contacts' square roots and limits in single precision:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     30.3 (0.85)         29.2 (0.78)
//   Tower    0.130 (2.55)        0.116 (2.29)
//   Pyramid  0.305 (0.38)        0.289 (0.34)
//   Spheres  5.80 (0.98)         5.48 (0.94)
//   Pen      4.13 (0.60)         4.06 (0.50)
// Every body's transform and velocities at the end stayed the same bits
// (the state_hash counter). The tower's solve is still 61 % of its step:
// some 612 point passes a step at about 115 ns each, against 83 ns for
// the latencies of the chain of dependent operations one pass waits on
// when the friction is not clamped (18 multiplies and 37 adds at 1.19 ns,
// 2 square roots at 3.1, 2 divisions at 4.8, 4 sign and max steps at 0.4,
// on this machine), some 89 ns with the lane shuffles on that chain.
// Then (median of 5 runs taken in turn, old then new, pinned to one core at
// load 4-13, each ratio to Bullet of the same run): before, the above;
// after, a box pair's fifteen axes normalized and both boxes projected
// four axes at a time (each lane the one-axis code's operations, gathered
// in registers) and compared in the same order, and a box's face corners
// made whole instead of a coordinate at a time through an index:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     31.2 (0.81)         29.1 (0.78)
//   Tower    0.115 (2.28)        0.111 (2.20)
//   Pyramid  0.280 (0.38)        0.267 (0.35)
//   Spheres  5.71 (0.87)         5.86 (0.93)
//   Pen      3.96 (0.49)         4.13 (0.48)
// Every body's transform and velocities at the end stayed the same bits.
// The spheres and the pen take neither change (their pairs are spheres and
// sphere-box); their figures moved with Bullet's in the same runs (6.05 to
// 6.45 ms, 8.20 to 8.67), and a run of those two alone, in turn, gave the
// medians 5.04 before, 4.95 after and 3.87, 3.81. The tower's solve is now
// 66 % of its step; the box pair's axis tests 7 %, the pairs' setup 5 %,
// the face clipping 4 % and the contact callback 3 %.
// Then (median of 5 runs taken in turn, old then new, pinned to one core at
// load 4-7, each ratio to Bullet of the same run): before, the above;
// after, an island whose rows share each body only within a short run of
// rows (the tower's 80 rows: within 8) taking two passes at once, the
// second that run behind the first, the two rows of each step side by
// side, a stage of each at a time:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     29.3 (0.81)         28.9 (0.75)
//   Tower    0.111 (2.21)        0.098 (1.94)
//   Pyramid  0.267 (0.35)        0.269 (0.35)
//   Spheres  5.63 (0.91)         5.71 (0.90)
//   Pen      4.02 (0.52)         4.12 (0.52)
// Every body's transform and velocities at the end stayed the same bits.
// Only the tower takes the change: the other scenes' islands share the
// ground (or a wall) between rows far apart. Every operation on a point's
// chain waits on the velocities, which the point before changed: none
// works on the set-up's data alone, so nothing of it can be made ahead.
// The tower's row pass went from about 116 to 95 ns, not to half: a
// row's pass is some 410 instructions, two side by side 760, and the
// processor holds some 256 ahead of the oldest one waiting, so the
// second row's steps come in late (a model of the two rows' code gives
// 397 cycles against 316 for one row). Four passes at once measured 2 %
// faster, three slower; the friction's steps taken one for each row in
// turn, the clamp without a branch, the normals' turned lanes taken off
// the chain and the row data reread instead of held measured the same
// or slower. The
// solve is now 59 % of the tower's step; the box pair's axis tests 9 %,
// the pairs' setup 7 %, the face clipping 4 % and the contact callback 4 %.
// Then (median of 5 runs taken in turn, old then new, pinned to one core,
// the median of each run's ratio to Bullet of the same run): the contact
// callback keeps each cached point's match distance from its first walk
// for the merge:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     27.3 (0.81)         27.3 (0.80)
//   Tower    0.097 (1.94)        0.097 (1.91)
//   Pyramid  0.261 (0.36)        0.260 (0.35)
//   Spheres  5.31 (0.97)         5.22 (0.92)
//   Pen      3.80 (0.57)         3.70 (0.55)
// Every body's transform and velocities at the end stayed the same bits.
// Measured on the tower and not kept (the same bits, no gain over 11 runs
// in turn): the rows' lever arms kept turned, (y, z, x) and (z, x, y), so
// that a cross product with an arm turns only the other factor; an
// impulse's turns shared by both bodies, the negated one's by negation;
// the inverse masses, bounce and normal mass kept on all four lanes. The
// solve's shuffles went from 610 to 482 and its instructions from some
// 3,500 to 3,370, and the step took the same time (0.0983 ms both): a
// row's pass waits on its chain of dependent operations, not on the
// units. Nor did taking the bias impulses after the friction (their chain
// is their own) start the longer chain any sooner. The solve is 58 % of
// the tower's step; the box pair's axis tests 8 %, the pairs' setup 7 %,
// the face clipping 4 % and the contact callback 4 %.
// Then (median of 5 runs taken in turn, old then new, pinned to one core,
// the median of each run's ratio to Bullet of the same run, at loads that
// moved Bullet's spheres between 5.2 and 8.6 ms): the next two passes'
// first rows of a stack taken beside the second pass's last ones, so that
// only the first pass's lead and the last pass's tail run alone, and a
// new contact point and a pair's row written in place instead of built on
// the stack and copied (the copy's wide loads waited on the narrower
// stores just made: 70 % of the rows' entry and a fifth of the callback):
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     32.9 (0.80)         31.2 (0.76)
//   Tower    0.0976 (1.93)       0.0966 (1.91)
//   Pyramid  0.274 (0.34)        0.270 (0.35)
//   Spheres  6.46 (0.88)         6.05 (0.95)
//   Pen      4.54 (0.50)         4.60 (0.48)
// Every body's transform and velocities at the end stayed the same bits.
// The spheres' and the pyramid's ratios moved with Bullet's figures (a
// second run of those two alone, in turn: 6.70 and 6.36 ms, 0.86 and
// 0.90; 0.274 and 0.278 ms, 0.34 and 0.35).
// Bullet's tower falls asleep after 129 of the 200 steps: its mean step in
// each quarter of the run is 0.078, 0.075, 0.046 and 0.006 ms, against the
// server's 0.089 to 0.10 in each (its tower sways and never sleeps). Awake,
// the server's step is some 1.3 times Bullet's; most of the 1.9 is the
// steps Bullet sleeps through, which the server would match only with a
// tower that comes to rest: another result, not the same bits.
// Measured on the tower and not kept (the same bits): the bias impulses of
// all passes taken apart from the normal and friction impulses (each kind
// reads and writes its own velocities and totals), on the supposition that
// every row applies something in every pass but the last and taken back
// when one did not (36 of 594 islands): the normal and friction passes
// alone took as long as all three together (126,000 against 122,000 time
// stamp counts a solve), so the bias steps were already hidden under the
// chain; those passes four at once took 134,000; a lag of 2 to 8 rows more
// than the least, and the trailing pass's row stepped first, the same.
// The solve is 60 % of the tower's step; the box pair's axis tests 9 %,
// the pairs' setup 7 %, the face clipping 4 %, the contact callback 3.5 %
// and the rows' entry 1 %.
// Then (pinned to one core, taken in turn, old then new: the tower and the
// pyramid 8 rounds of 3 runs, the others 5 or 6 rounds of one; the median
// of the runs and of each run's ratio to Bullet of the same run): before,
// the above; after, the box pair's ends of the overlap on each axis taken
// four axes at a time in registers (the doubles of the one-axis code in
// double lanes) and its sixteen lane axes written out once, the face
// clipping's side normals made four at a time and each point's distance
// to a side plane taken once, the setup taking the bodies' masses,
// inertia, bounce and trigger marks once before its points, and the
// contact callback walking its merge only when a second cached point is
// near:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     25.9 (0.82)         25.7 (0.81)
//   Tower    0.0881 (1.67)       0.0865 (1.68)
//   Pyramid  0.258 (0.34)        0.246 (0.32)
//   Spheres  5.34 (0.94)         5.23 (0.94)
//   Pen      3.64 (0.52)         3.53 (0.54)
// Every body's transform and velocities at the end stayed the same bits.
// Counted by callgrind (the same every run): the tower's 600 steps went
// from 298 to 290 million instructions, their pairs' setup from 111 to
// 103, the box pair function from 77 to 71 and the contact callback from
// 18.7 to 17.0; the pyramid's run from 704 to 682 million; the spheres'
// from 10.009 to 10.005 billion. In time the gain is under the machine's
// noise (Bullet's own figures moved by up to 20 % between runs): over 10
// rounds of 10 tower runs each, the new code (all but the written-out
// axes) had the lower median in 9, by 1 to 5 %. Measured and not kept:
// the contact generators flattened (every call inlined: 1.6 million
// instructions fewer in the tower, the same time), and the edge pairs' cross products made only when their
// group of four axes is reached (0.5 million more in the tower and in the
// pyramid, whose pairs mostly reach every group).
// Then (pinned to one core, taken in turn, old then new: 5 rounds of every
// scene, and 11 rounds of 8 tower runs; the median of the runs and of each
// run's ratio to Bullet of the same run): before, the above; after, the
// box pair's nine edge cross products made in lanes from the two bases'
// rows, a group of four axes ending the test at once when one of its
// lanes separates (nothing the axes before it recorded is kept then) and
// otherwise taking its least overlap across the lanes, the first lane of
// it kept as the one-axis code keeps it, and the contact validation
// comparing a cached point's sideways drift squared, against the largest
// square whose single-precision root is within the space's separation
// (the space keeps it beside the separation):
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     19.6 (0.86)         19.1 (0.87)
//   Tower    0.0682 (1.86)       0.0628 (1.79)
//   Pyramid  0.190 (0.37)        0.173 (0.37)
//   Spheres  3.73 (1.09)         3.72 (1.06)
//   Pen      2.71 (0.67)         2.78 (0.66)
// Every body's transform and velocities at the end stayed the same bits.
// The tower's own rounds: the new run's time over the old's of the same
// round, a median 0.984; callgrind counts its 600 steps at 309.4 million instructions
// before, 303.9 after, the box pair's axis tests from 23.1 to 17.9; the
// pyramid's run from 681.9 to 660.2 million. Then the axis kept from the
// step before taken in the unused lane of the box pair's last group of
// four, that group first and the kept axis's overlap recorded before the
// others: the tower's 600 steps 303.4 million instructions, the pyramid's
// run 659.6; in time the same (9 rounds of 8 tower runs, the new run over
// the old a median 0.996; the pyramid's 5 rounds 0.998). Runs of every
// scene taken later, at load 11-14, moved Bullet's own figures by up to
// 40 % from round to round and are left out.
// Measured and not kept: a shape at its body's origin, unturned, placed
// by a copy of the body's transform where the product gives the same bits
// (no -0, nothing infinite): 58 instructions fewer a pair, and the test
// (out of line, or inline) took as long as the product it saves.
// Why the towers sleep apart: each engine runs with its own sleep
// thresholds. Bullet's body sleeps below 0.8 m/s and 1 rad/s held 2 s, the
// server's below 0.1 m/s and 8 degrees/s held 0.5 s. Neither tower is at
// rest: from step 40 on the server's fastest box moves at 0.1 to 0.4 m/s
// (a creep sideways, each box some 0.01 m/s faster than the one under
// it, the top one 0.40 m across after 200 steps), every spin under 0.06
// rad/s; Bullet's at 0.1 to 0.7 m/s until it sleeps at step 130. With
// Bullet's thresholds set on the server, its tower sleeps at step 152;
// with the server's set on Bullet, Bullet's tower stays awake through 400.
// Every scene with the server's thresholds set on Bullet (its bodies'
// sleeping thresholds 0.1 m/s and 8 degrees/s, its time to sleep 0.5 s;
// five rounds taken in turn with the program as it stands, one core, ms a
// step and the median of each run's ratio):
//   scene    Bullet's own thresholds     the server's thresholds
//   Pile     21.9 / 25.2 (0.88)          21.7 / 25.6 (0.82)
//   Tower    0.0600 / 0.0336 (1.78)      0.0603 / 0.0498 (1.21)
//   Pyramid  0.175 / 0.499 (0.36)        0.176 / 0.165 (1.09)
//   Spheres  4.13 / 3.76 (1.05)          4.37 / 4.61 (0.95)
//   Pen      2.90 / 4.65 (0.63)          3.07 / 5.09 (0.62)
// Both towers then stay awake to the end, and Bullet's pyramid comes to
// rest sooner than under its own thresholds (held 0.5 s instead of 2 s)
// and sooner than the server's: both are asleep after the 600 steps. The
// figures above the line keep each engine's own defaults, as a game sets
// them up.
// Then (pinned to one core, 5 rounds of every scene taken in turn, old then
// new; the median of the runs and of each run's ratio to Bullet of the
// same run): before, the above; after, a stack's rows taking four passes
// at once with a row on each lane of a register (x, y and z of the four
// rows in three registers, each lane the one-row code's operations in its
// order, an impulse that does not apply picking the old values lane by
// lane), pass p on lane p % 4 and a lag of rows behind pass p - 1, when
// that takes fewer steps than two passes side by side (a four-row step
// costs about one and a half two-row steps): the tower's 8 passes over 80
// rows take 184 such steps instead of some 330 of two rows:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     19.2 (0.83)         19.2 (0.81)
//   Tower    0.0596 (1.81)       0.0538 (1.62)
//   Pyramid  0.178 (0.36)        0.172 (0.34)
//   Spheres  3.85 (1.09)         4.00 (1.05)
//   Pen      2.88 (0.65)         2.82 (0.67)
// Every body's transform and velocities at the end stayed the same bits.
// Only the tower takes the change (the other scenes' islands share the
// ground between rows far apart); the others moved with Bullet's figures
// (its spheres 3.07 to 4.22 ms over the runs). A four-row step is some
// 1,420 instructions, 600 of them moves (330 to and from the stack: the
// four rows' arms, normals and tensors fill more than the 16 registers).
// Measured on the tower and not kept (the same bits, 4 to 8 rounds in
// turn): the same code built for AVX and taken when the processor has it,
// its three-operand forms on four lanes (0.0531 ms against 0.0530) and
// eight lanes, the eight passes at once in 136 steps (0.0686 against
// 0.0532 for its four lanes); the steps' normals, arms, inverse masses and
// tensors laid out on the lanes once for the passes that take the same
// four rows, read from memory instead of gathered each step (0.0537
// against 0.0529); each lane's bodies' velocities kept on the lanes from
// a step to the next when every lane stays on the same two bodies (three
// steps in four of the tower's) instead of gathered again (0.0616 against
// 0.0618, at a higher load). A four-row step takes some 167 ns of the
// tower's solve; it is some 1,420 instructions against the processor's
// window of some 256, so a step's first loads and shuffles start only as
// the step before retires (the profile's hottest spot is a step's first
// gather of the rows' normals).
// Then, on the lanes, an impulse that does not apply adding -0 to the
// velocities (a float plus -0 is that float, bit for bit) instead of
// making the new ones and picking the old: the tower's step over 10
// rounds in turn, old then new, 0.0531 and 0.0521 ms (the new run over
// the old of the same round a median 0.98), every scene's state_hash the
// same. A run of every scene taken after it, at a load that moved
// Bullet's own figures by up to 95 % from round to round, is left out.
//
// Where the spheres' step went, before the change below (perf, self time):
// the solve 30 %; the pairs' setup (the pair setup, the island's setup
// and the walk's apart test) 15 %; the broad phase 15 % (the tree queries
// of bodies that left their fat boxes 6 %, the records' drops, flips and
// checks 6 %, the rest placing the entries); the island walk 9 %; the
// sphere and box pair function 7 %, the sphere pair 3 %; making and
// freeing the pairs (their allocation with them) 3 %; the contact callback
// 2 %; the bodies' integration 4 %. A step makes and ends some 230 pairs.
// Then (pinned to one core, taken in turn, old then new, 5 rounds; the
// median of the runs and of each run's ratio to Bullet of the same run):
// before, the above; after, the tree query testing a node's two children
// together in lanes and taking only those that meet (the leaves come in
// the same order), a shape's world box placed in lanes with
// Transform::xform's sums and expand_to's steps, the sphere's projection
// and the shape readers inline, and the sphere and box pair's seven axes
// after the kept one taken in two groups of four lanes (each lane the
// one-axis code's operations, recorded in its order):
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     17.3 (0.84)         17.4 (0.84)
//   Tower    0.0592 (1.81)       0.0597 (1.82)
//   Pyramid  0.172 (0.37)        0.172 (0.36)
//   Spheres  3.68 (1.05)         3.48 (1.03)
//   Pen      2.60 (0.70)         2.60 (0.73)
// Every body's transform and velocities at the end stayed the same bits.
// A second run of the spheres alone, 5 rounds at a higher load: 4.71 ms
// (0.99) before, 4.32 (0.98) after. Counted by callgrind: the spheres'
// run from 9.99 to 9.36 billion instructions, their 26,275 tree queries
// (some 500 nodes each: the tree's order of leaves is the pairs' order,
// so its shape stays) from
// 417 to 215 million, the 566,000 sphere and box pair calls from 1,084 to
// 788 million; the pen's run from 8.14 to 7.83 billion. The pair tests of
// bench_servers_physics_sat, sphere-box, from 552 to 253 ns a test (the
// others the same). Measured and not kept: the tree's nodes aligned to
// cache lines and the first child's children asked for ahead in the
// query, slower in 7 of 9 spheres runs taken in turn.
//
// Then (pinned to one core, rounds taken in turn, old then new; the
// median of the runs and of each run's ratio to Bullet of the same run,
// and of the new run over the old of each round): before, the above;
// after, the lane steps with one or two rows on (the first lag of steps,
// as the lanes fill, and the last) taking the one- and two-row code, and
// a step keeping its bodies' inverse masses and tensors on the lanes, in
// memory, for the next step on the same bodies (three in four of the
// tower's) instead of gathering them again: the tower's 600 steps 309.4
// million instructions instead of 316.7 (314.1 with the one- and two-row
// steps alone); in time, over 33 rounds of the tower at load 6-9:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0584 (1.52)       0.0562 (1.54)      0.987
// and 5 rounds of every scene (the others do not take the lanes and
// moved with the load: the pyramid's 0.94 is one of them):
//   Pile     22.1 (0.87)         22.9 (0.86)        0.975
//   Tower    0.0546 (1.55)       0.0535 (1.55)      0.933
//   Pyramid  0.191 (0.36)        0.184 (0.35)       0.940
//   Spheres  4.32 (0.93)         4.37 (1.01)        1.011
//   Pen      3.27 (0.62)         3.05 (0.60)        0.944
// Every scene's state_hash stayed the same. The one- and two-row steps
// alone gained little in time (34 rounds, a median 0.995): a step of one
// row takes nearly as long as one of four, each a chain of dependent
// operations from the step before.
// Measured on the tower and not kept (the same bits): the next step's
// bias pass (the biased velocities' own chain) split from its normal and
// friction passes and run inside this step's, between the normal and the
// friction or before the step's gathers, so that the processor takes it
// while the friction's chain waits: its rows' normals, arms, masses and
// tensors gathered twice, 357.1 and 344.2 million instructions instead of
// 316.7, and 1.06 and 1.12 times the old step's time (5 rounds each).
//
// The contact pairs and the area pairs taken from slots of whole cache
// lines carved from slabs (servers/pair_slots.h), the last freed taken
// first, instead of one heap block each: the spheres' some 230 pairs made
// and ended a step no longer allocate. Pinned to one core, taken in turn,
// old then new, 5 rounds (the median of the runs and of each run's ratio
// to Bullet of the same run), every scene's state_hash the same:
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     21.3 (0.79)         20.8 (0.77)
//   Tower    0.0546 (1.57)       0.0637 (1.58)
//   Pyramid  0.198 (0.36)        0.193 (0.34)
//   Spheres  4.04 (1.04)         3.85 (0.94)
//   Pen      3.11 (0.53)         3.03 (0.63)
// The machine's load moved the tower's runs from 0.051 to 0.081 ms; a
// second run of the tower, the spheres and the pen alone: tower 0.0541
// (1.59) before, 0.0534 (1.58) after; spheres 4.07 (0.99), 3.70 (1.01);
// pen 2.78 (0.61), 2.82 (0.60). Counted by callgrind: the spheres' run
// from 9.360 to 9.316 billion instructions (malloc and free from 34 to 6.5
// million), the pen's from 7.835 to 7.799 billion, the tower's from
// 314.29 to 314.25 million.
//
// Then (pinned to one core, taken in turn, old then new; the median of the
// runs and of each run's ratio to Bullet of the same run, and of the new
// run over the old of each round): before, the above; after, a four-row
// step making its bias impulses (a chain of their own, on the biased
// velocities) beside the normal impulse's and applying them amid the
// friction's, after the sliding speed's root, where the friction's chain
// waits on that root and the divisions after it, instead of the whole
// bias pass ahead of the normal impulse; the friction's clamp to the
// cone taken only when a lane of the step reaches the cone's edge (some
// 3 % of the tower's steps), so that the impulse waits on the new total
// alone and not on its length's root and a division; and the four-lane
// passes out of line, on a cache line of their own. 10 rounds of the
// tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0639 (1.53)       0.0584 (1.43)      0.923
// and 5 rounds of every scene (only the tower takes the lanes; the
// others moved with the load, each round's new / old between 0.92 and
// 1.22; a run before it, whose Bullet tower went from 0.035 to 0.049 ms
// between the two programs' runs, is left out):
//   Pile     19.2 (0.81)         19.5 (0.80)        1.015
//   Tower    0.0534 (1.55)       0.0556 (1.41)      0.950
//   Pyramid  0.174 (0.34)        0.185 (0.35)       1.013
//   Spheres  3.66 (0.95)         3.90 (0.92)        0.997
//   Pen      2.83 (0.63)         2.74 (0.61)        1.036
// Every scene's state_hash stayed the same. The machine ran in two states
// through these runs: the passes' time stamp counts of one tower run (the
// median over its islands) jumped between some 74,000 and 100,000 to
// 130,000 with the same program, Bullet's figures staying where they
// were. Inlined in the island's solve, two copies of the same passes' code
// timed in turn on copies of the same rows took 0.84 to 0.88 times as
// long as each other; out of line on a line of their own, 0.99 to 1.03.
// Timed that way, on the same bits: the whole bias pass amid the friction
// and the clamp on a branch against the old step, 0.94 to 0.98 (10
// runs); the bias's impulses then made beside the normal's, 0.93 to 1.03
// of that, a median 0.97 (13 runs; the tower's step over 9 rounds in
// turn, a median 0.983). Timed inlined, each in its own program, in the
// faster state: the clamp alone 0.97, the whole bias amid the friction
// alone 0.96 (1.03 in the slower state). Measured and not kept: the whole
// bias pass between the normal and the friction impulses, after the
// friction's division, after its denominator or after the sliding
// velocity (1.00 to 1.02 the old step's time); its impulses made at the
// friction's root and applied after its denominator (0.98 to 1.02); the
// biased velocities' gathers, or the velocities', first in the step
// (1.01; 0.92 to 1.10, a median 1.00).
// Timing alone (the results no longer the same): a step's velocities
// stored to a sink instead of the bodies, so that no step waits on the
// one before, took 1.04 to 1.08 times as long (the link through memory
// is not what a step waits on); a step without its bias impulses took
// 0.78 to 0.83 times as long (the bias steps were not hidden under the
// chain). The rows' arms crossed with their normals, and
// their products with the tensors, cannot be made once for the passes:
// the impulse's cross product with an arm is of the normal times the
// impulse's size, whose rounding differs from that of the arm's cross
// product with the normal times the size.
//
// Then (pinned to one core, 7 rounds of every scene taken in turn, old
// then new, at a load that moved Bullet's spheres from 3.1 to 4.9 ms; the
// median of the runs and of each run's ratio to Bullet of the same run):
// before, the above; after, the island walk's stack of frames a
// std::vector (Vector's writable index unshared at every link) holding its
// body's links once, the velocity integration walking an array of the
// active bodies the island loop made and asking for the bodies ahead, the
// shape list of a moved body unshared once, the contact generation's
// support sets left unset and the shapes' get_supports called directly, a
// sphere's and a box's projection, the turn into a shape's frame and the
// single-precision normalize inline, and a sphere and a box (either way
// round) or two boxes going to their pair function without the dispatch
// by kind:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Pile     20.2 (0.83)         19.1 (0.76)        0.980
//   Tower    0.0559 (1.52)       0.0515 (1.48)      0.945
//   Pyramid  0.184 (0.35)        0.173 (0.34)       0.963
//   Spheres  3.79 (0.96)         3.61 (0.97)        1.009
//   Pen      2.80 (0.61)         2.68 (0.60)        1.005
// and 8 rounds of the spheres and the pen alone: spheres 3.45 before, 3.37
// after (the new run over the old a median 0.951), pen 2.63 and 2.51
// (0.968). Every scene's state_hash stayed the same. Counted by callgrind:
// the spheres' run from 9.317 to 8.766 billion instructions, the pen's
// from 7.800 to 7.254, the tower's from 307.1 to 301.4 million and the
// pyramid's from 652.6 to 634.3. An area pair begun or ended in a step
// takes nothing of the pool now (its area's pairs and the body's areas are
// arrays that keep their room). Measured and not kept: the island loop
// taking the active bodies from an array made by the force integration
// (made again when the list changed meanwhile) and asking for each body's
// island mark ahead: the step's own share of the pile's profile fell from
// 1.3 to 1.1 %, the island walk's and the integration's rose by more.
//
// Where the tower's step goes outside the solve (callgrind, 600 steps,
// 285.6 million instructions; the solve 163, its lanes 159): the pairs'
// setup 96 (the box pair function 65, the contact callback 17, the setup's
// own points 10 and the vector steps inlined in it), the bodies'
// integration 15 (their broad phase entries 6, the turn and its
// orthonormalizing 4.5, the world tensor 1.6), the rows' entry 4.2, the
// island walk 3.3, the forces 1.8 and the sleep checks 0.8. The broad
// phase moves no entry of a box that stays within its grown box (234 moves
// in 12,000 placements); what is left is arithmetic the results need.
// Then (pinned to one core, taken in turn, old then new; the median of
// each run's three repetitions, and of the new run over the old of each
// round): before, the above; after, the contact callback taking its
// match distances to the four cached slots at once on lanes (gathered a
// float at a time: a wide load over the narrower stores the call before
// made waits on them; 16-byte loads there measured 1.018 over 25 rounds),
// and the setup making a solved point's normal mass and its warm start's
// impulses on the bodies on x, y, z lanes, the arms from the registers
// they were just stored from: the tower's 600 steps 280.5 million
// instructions instead of 285.6 (the callback 17.0 to 15.5), the
// pyramid's run 616.1 instead of 629.6, the pen's 7.708 billion instead
// of 7.750; in time, 50 rounds of the tower at load 9-11 (two runs of
// 25), 0.0690 and 0.0722 ms before, 0.0678 and 0.0717 after,
// the new run over the old a median 0.982 and 0.996 (34 of 50 faster);
// 12 rounds of the pyramid 0.988, 6 of the pen 1.009 and of the spheres
// 0.952. Five rounds of every scene (Bullet's own figures moved by up to
// 60 % between runs):
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     21.2 (0.81)         20.0 (0.74)
//   Tower    0.0708 (1.43)       0.0732 (1.37)
//   Pyramid  0.178 (0.34)        0.228 (0.35)
//   Spheres  4.83 (1.06)         4.80 (0.95)
//   Pen      3.03 (0.57)         3.64 (0.59)
// Every scene's state_hash stayed the same.
//
// Then (pinned to one core, 5 rounds of every scene, old then new, the
// median of the runs, of each run's ratio to Bullet of the same run, and
// of each round's new run over its old one): before, the above; after, a
// pair of spheres reckoning its line of centres once (asked first, and
// its overlap recorded after the previous axis, as the pair function's
// order has it) instead of once to tell the pair apart and again in the
// pair function, the query walk's copy of the active spaces kept on the
// stack (no allocation a step), and the island walk's plainly apart test
// of two single spheres inline, its sizes by std::fabs in the float
// registers:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Pile     19.1 (0.78)         19.0 (0.76)        1.014
//   Tower    0.0466 (1.38)       0.0674 (1.36)      1.076
//   Pyramid  0.174 (0.31)        0.189 (0.34)       0.979
//   Spheres  3.91 (0.85)         4.03 (0.85)        1.094
//   Pen      3.03 (0.45)         3.00 (0.56)        0.978
// at a load that moved Bullet's tower from 0.034 to 0.050 ms between the
// two runs of a round: the times tell nothing either way. A run of the
// spheres and the pen alone, with the first two changes and the fabs:
// spheres 4.31 (0.95) before, 4.12 (0.90) after; pen 2.87 (0.55) and
// 3.00 (0.51). Every scene's state_hash stayed the same. Counted by
// callgrind: the spheres' run from 8.766 to 8.607 billion instructions
// (the pair's own test of the line of centres, 104 million, gone, the
// pair function up by 30 million; the plainly apart test from 469 to 423
// million by the fabs, and its call gone), the pen's from 7.255 to 7.061,
// the tower's from 298.84 to 298.65 million and the pyramid's from 634.35
// to 634.15.
//
// Then (pinned to one core, taken in turn, old then new; the median of
// the runs, of each run's ratio to Bullet of the same run and of each
// round's new run over its old one): before, the above; after, a pair of
// two or more cached points placing them four at a time on lanes, their
// two ends in the pair frame and their depths (each lane the one-point
// code's sums in its order), for the contact validation, whose drops then
// follow the one-point walk's order of moves, and for the setup's points
// (a lone point keeps the one-point code: on lanes it cost the pen's run
// 82 million instructions more), the validation kept inline in the
// setup, and a body's world tensor made on lanes in place and its
// inverse transform turned over in place, without the matrix calls. 20
// rounds of the tower, 19 of them faster:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0451 (1.40)       0.0445 (1.38)      0.988
// and 5 rounds of every scene:
//   Pile     16.7 (0.81)         18.1 (0.79)        0.989
//   Tower    0.0459 (1.39)       0.0456 (1.35)      0.984
//   Pyramid  0.171 (0.36)        0.168 (0.35)       0.990
//   Spheres  3.26 (0.91)         3.13 (0.94)        0.994
//   Pen      2.41 (0.61)         2.40 (0.61)        1.003
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 272.8 million instructions instead of 274.9 (the
// pairs' setup 85.3 instead of 87.2, the bodies' integration 13.5
// instead of 13.8), the pyramid's 592.5 instead of 597.9, the pen's
// 6,951.2 instead of 6,946.6 (the setup 14 million more, some 11
// instructions in each of its 1.2 million calls, the integration 9
// fewer). Measured on the tower and not kept (the same bits): each solved
// point's row written by the pair's setup as the point is set up (its
// vectors stored whole from the registers) instead of copied from the
// point by Rows::add, 16 rounds, the new run over the old a median 0.999
// (272.39 and 272.25 million instructions); the contact callback's pick
// of the nearest cached point and its count of the points to merge taken
// on the lanes of the match distances without a branch, 16 rounds, 1.006
// (the callback 16.3 million instructions instead of 15.5).
//
// Then (pinned to one core, 5 rounds of every scene taken in turn, old then
// new; the median of the runs, of each run's ratio to Bullet of the same
// run, and of each round's new run over its old one): before, the above;
// after, the face clipping keeping its points a coordinate to a row (the
// first point again after the last, so that a lane's next point is one
// float on) and taking four points' distances, cuts and feet on B's plane
// on lanes, writing the points kept and the cuts without a branch, passing
// a group kept whole as it is and leaving a polygon of one group where it
// is when a side plane keeps it whole, B's side normals made on lanes and
// B's plane inline; two bare boxes face on face making both faces on lanes
// as BoxShapeSW::get_supports makes them and placing them straight into
// the clipping's rows; and four axes' overlap ends taken in float where
// each half doubles back to its float (then a float's sum or difference
// taken in double and rounded is the float one), the double steps kept
// for the rest:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Pile     16.8 (0.80)         16.6 (0.78)        0.963
//   Tower    0.0466 (1.38)       0.0437 (1.34)      0.968
//   Pyramid  0.172 (0.35)        0.161 (0.34)       0.949
//   Spheres  3.09 (0.92)         3.12 (0.95)        1.005
//   Pen      2.51 (0.63)         2.49 (0.60)        0.922
// and 10 rounds of the tower alone at a higher load: 0.0785 (1.49) before,
// 0.0759 (1.44) after, the new run over the old a median 0.966 (9 of 10
// faster). Every scene's state_hash stayed the same. Counted by callgrind:
// the tower's 600 steps from 293.5 to 281.1 million instructions, the box
// pair function's from 62.3 to 49.9 (the contact callback's 15.8 in both):
// the clipping's own from 19.7 to 13.3, the support sets and their
// placing from 9.1 to 4.5, the axis tests from 17.4 to 16.4; the
// pyramid's run from 620.6 to 576.9 million. Measured and not kept: the
// box's face corners made by a copy of get_supports' loop inline (as many
// instructions as the call, some 147 a box); the overlap ends' float steps
// guarded by the halves' size (a zero centre, the tower's on two of its
// axes, took the double steps: more instructions than before).
//
// Why the tower sways and never sleeps (a probe of 1 to 20 boxes of the
// tower's size and mass, each started touching and again at rest 0.001 m
// into the one under it, its boxes' velocities and the points' carried
// impulses logged each step): the passes run short of a 20-high stack;
// no step computes a wrong result. At 8 passes stacks of 1, 2, 3 and 5
// boxes sleep at steps 30, 30, 35 and 43 (29 each when started at rest),
// 8 to 15 boxes by step 99, 17 at step 214 and 18 at 326; the tower
// never in 600 steps, started touching or at rest (with no fall and no
// strike it still sways, out to 1.79 m at step 400). The same tower at 12
// passes sleeps at step 321, at 16 at 232, at 32 at 68 (its energy of
// motion 0.01 to 0.05 J, against 0.08 to 2.3 J at 8); at 10 (Bullet's) it
// never sleeps either. Its motion is one sway of the whole tower: every
// box turns at about 0.007 rad/s about a point near the first box's top,
// so each box moves 2 m times that faster than the one under it (no box
// slides on another), and over 600 steps the top goes out to 1.33 m at
// step 440 and comes back. A 2-box stack at rest checks against the
// equations: the ground's four points carry 0.654 and the upper pair's
// 0.327 (the weights on them times the step, to 4 digits), and each
// pair's friction totals add up to zero. Each formula of the setup and of
// a pass was checked against the mathematics: friction along the relative
// velocity less its normal component, its limit the point's own normal
// total times the friction, the normal and friction masses, the arms from
// each body's origin at the step's start, the bias impulses on the biased
// velocities alone (moving the body in the integration, cleared by the
// next force step), no bounce at zero bounce, the turn by the total
// angular velocity in Matrix3's sense; the rows end in the pair solve's
// bits (their tests pin it). Tried in the tower and without effect: the
// carried friction total turned into the new contact plane (the same
// sway), and every point kept in every pass instead of leaving the step's
// passes when it applies nothing (the same energy within 0.0004 J).
// After step 100, 98 % of the points found take a cached point's
// impulses; the others meet a full cache, 96 % of them 0.05 m or more from
// every cached point, and each time the new point is the one left out,
// so no carried impulse is lost. Without carried friction the tower sways
// more (1.74 J at step 500); with nothing carried it falls. A tower that
// rests would take 12 passes or more: another result, and a solve about
// 1.5 times as long.
//
// Then (pinned to one core, taken in turn, old then new; the median of
// the runs, of each run's ratio to Bullet of the same run and of each
// round's new run over its old one): before, the above; after, a
// four-row step masking each impulse once for both bodies (A's linear
// change taken away and B's added: a lane that does not apply takes away
// +0 times A's inverse mass and adds -0 times B's, each the velocity
// itself bit for bit), A's angular change made from the impulse crossed
// with the arm instead of the arm crossed with the negated impulse (the
// same bits), the normal and friction impulses' negations folded into
// differences, and the four-lane passes ordered by the compiler before
// the registers are given out as well as after, weighing the registers
// each order keeps live. 20 rounds of the tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0511 (1.32)       0.0520 (1.30)      0.983
// and 5 rounds of every scene (only the tower takes the four-lane
// passes; Bullet's own figures, the same code in both programs, moved by
// up to 31 % between a round's two runs, its pile from 24.8 to 31.4 ms):
//   Pile     19.0 (0.78)         20.4 (0.65)        1.092
//   Tower    0.0448 (1.32)       0.0444 (1.29)      1.029
//   Pyramid  0.164 (0.33)        0.167 (0.32)       1.017
//   Spheres  3.87 (0.92)         3.80 (0.92)        1.001
//   Pen      3.03 (0.62)         2.86 (0.64)        0.974
// and 12 rounds of the tower and the pyramid: the tower 0.0445 (1.31)
// before, 0.0429 (1.31) after, 0.969 (9 of 12 faster); the pyramid 0.168
// (0.33) and 0.168 (0.34), 0.998; Bullet's own runs of the same rounds
// 0.975 and 0.988, so the gain is within the machine's noise.
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 278.9 million instructions before, 276.8 with the
// masks alone (the passes 159.3 to 157.2 million), 279.6 with the
// ordering too (the passes 160.0: the ordering keeps more values live at
// once and spills some of them, and still runs faster: over the masks
// alone 0.985, 14 of 20 rounds faster, and 0.993, 12 of 16, in a slower
// state of the machine). The masks alone timed as the old code within
// the noise (8 rounds). Measured and not kept (the same bits): the
// ordering without the weight on registers (more spills; 1.077 the
// masks' time), the same ordering on the pairs' setup and the contact
// callback as well (1.002 against 0.993 for the passes' alone), and on
// the island's solve (its two-row passes: the pyramid 0.994, the tower
// 1.028 over 12 rounds), with register renaming (0.966 against 0.974) or
// speculative loads and superblocks (0.991); a four-row step's
// velocities kept on the lanes for the next step on the same bodies
// instead of gathered again (over the ordered passes 0.994, 10 of 16
// rounds faster: as before, nothing). Only 15 of the tower's 600 islands
// have no row with a bias (27 % of its rows have none), so passes without
// the bias's steps for such islands would seldom run.
//
// Then (pinned to one core, taken in turn, old then new; the median of the
// runs, of each run's ratio to Bullet of the same run and of each round's
// new run over its old one): before, the above; after, the box pair's four
// groups of axes unrolled (each group's rows, lanes and checks then fixed
// when compiled instead of read back from the stack) and the two bases'
// rows loaded a row at a time, the fourth lane cleared, instead of built
// from nine floats each. 14 rounds of the tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0690 (1.30)       0.0693 (1.31)      1.000
// 7 of 14 faster: the gain is below this load's noise (the rows' loads
// alone, 14 rounds of their own, 1.004). Every scene's state_hash stayed
// the same. Counted by callgrind: the tower's 600 steps 276.9 million
// instructions instead of 279.0, the box pair function's own (its contacts
// left out) 14.2 million instead of 16.4 (15.0 with the unrolling alone,
// 278.3 million the run with the loads alone). Measured and not kept: the
// clipping's writes of a group's points and cuts taken over all four lanes
// without the count of lanes (a lane past the last point moves nothing
// on): 0.2 million instructions more.
// Measured and not kept (the same bits, pinned to one core, taken in
// turn): the contact callback's walk over the cached points' distances
// (the count of those within the recycle radius and the first of the
// nearest) made on the four lanes at once, the count from a table of
// four-bit masks (__builtin_popcount is a library call without the
// instruction on this target: with it, 0.6 million instructions more).
// Counted by callgrind: the tower's 600 steps 276.8 million instructions
// instead of 277.5, the callback's 15.1 million instead of 15.8 (some 15
// fewer a call of its 330). In time nothing: two sets of rounds of the
// tower, 3 repetitions a run, each round's new run over its old one a
// median 1.013 over 10 rounds (0.0432 against 0.0449 ms a step, Bullet
// 0.0339 and 0.0358; ratios 1.28, 1.29) and 0.998 over 12 (0.0504 against
// 0.0481, ratios 1.26, 1.29); the five scenes' 5 rounds the same within
// the load's noise. The callback is not on the step's critical path.
//
// Then (pinned to one core, taken in turn, old then new; the median of
// the runs, of each run's ratio to Bullet of the same run and of each
// round's new run over its old one): before, the above; after, a body's
// turn for the step (Matrix3's rotation about an axis) made inline two
// doubles at a time (the same float products, widened, and the same
// double sums, each rounded once) and orthonormalized inline, a shape's
// world box making its transform's product with the body's on lanes
// (each lane the product's sums in their order) and grown inline, and
// the contact validation taking its cached points' vectors as wide loads
// turned over (they were written a step before: no store to wait on). 20
// rounds of the tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0601 (1.28)       0.0594 (1.28)      0.986
// (11 of 20 faster) and 5 rounds of every scene:
//   Pile     17.6 (0.73)         18.5 (0.79)        0.983
//   Tower    0.0455 (1.28)       0.0426 (1.28)      1.013
//   Pyramid  0.167 (0.32)        0.167 (0.33)       1.001
//   Spheres  3.62 (0.90)         3.52 (0.90)        1.002
//   Pen      2.78 (0.63)         2.66 (0.60)        0.956
// and 6 rounds of the pile alone, 18.4 (0.78) and 18.3 (0.79), 0.962.
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 277.45 million instructions before, 275.85 after (the
// bodies' integration 13.54 to 12.18, their broad phase placing 5.19 to
// 4.56, the validation 2.75 to 2.51), the pyramid's run 562.7 to 561.0,
// the pen's 6,953.8 to 6,904.7. Measured on the tower and not kept (the
// same bits): the bodies' integration in two halves, a run of 8 bodies
// making their next transforms before any of them is placed, so that
// each body's chain of roots and divisions overlaps the next one's (8
// rounds, the new run over the old a median 1.006, 3 faster), and then
// four bodies at a time orthonormalized on lanes, a body on each (10
// rounds, 1.027, 4 faster; 278.07 million instructions): the time the
// profile gives orthonormalize is not its chain's. Nor, after the above,
// the pair setup's warm starts keeping the bodies' velocities in
// registers through a pair's points and storing them once (when nothing
// reads them meanwhile: no report, no bounce): 275.48 million
// instructions instead of 275.85, and 16 rounds, the new run over the old
// a median 1.005, 8 faster.
//
// Then (pinned to one core, taken in turn, old then new and new then old
// in alternate rounds; the median of each run's three repetitions, of
// each run's ratio to Bullet of the same run and of each round's new run
// over its old one): before, the above; after, a four-lane step leaving
// its bodies' velocities on the lanes, stored whole in memory beside the
// bodies' inverse masses and tensors, for the next step on the same
// bodies (three in four of the tower's), which reads them back whole
// instead of their being scattered to the bodies and gathered again
// (they go back to the bodies when a step takes other bodies or the one-
// or two-row code); each velocity change masked once, to +0, and taken
// away (B's negated: the impulse times the negated mass, the tensor
// times the impulse crossed with the arm) instead of masked to -0 and
// added; and a step's two totals stored back as two floats of each row,
// its normal mass and bias no longer held to the step's end. Two sets of
// 100 rounds of the tower (the first without Bullet's runs):
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0433              0.0421             0.971 (89 of 100)
//   Tower    0.0581 (1.29)       0.0516 (1.23)      0.952 (85 of 100)
// and 7 rounds of every scene (only the tower takes the four-lane passes;
// the others moved with the load and the program's layout):
//   Pile     16.6 (0.77)         16.2 (0.76)        0.968
//   Tower    0.0470 (1.26)       0.0421 (1.25)      0.896
//   Pyramid  0.177 (0.30)        0.163 (0.33)       0.926
//   Spheres  3.52 (0.94)         3.14 (0.90)        0.897
//   Pen      2.53 (0.59)         2.42 (0.58)        0.982
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 258.2 million instructions instead of 277.5 (the
// four-lane passes 140.5 instead of 159.8); the velocities kept alone
// 258.8 million, 0.989 of the old time (64 of 100 rounds faster), the
// masks and the two-float stores over them 0.977 of that (79 of 100).
// Over the old code the masks alone measured 0.997 and with the stores
// 1.005 (100 rounds each; the old program against itself 0.997): they
// gain only with the velocities kept. Measured and not kept (the same
// bits, 100 rounds each): the lanes' rows and bodies of every step made
// in a loop before the passes instead of in the passes' loop (1.1
// million instructions fewer; 0.995 of the kept code's time, 59 of 100
// faster); the bias impulses applied before the normal impulse instead
// of amid the friction (1.002); the four-lane passes compiled tuned for
// znver3, znver2 or haswell (with the masks and the stores, 1.047,
// 1.054, 1.046 of the old code's time), without the ordering after the registers are given out (1.025),
// with live range shrinkage (1.003), the register allocator's one region
// (1.001) or its priority colouring (1.046). Of a run's 86,838 four-lane
// steps 15 apply no bias impulse on any lane, 3 no normal impulse and
// 969 no friction: a branch around an impulse's changes when no lane
// applies would seldom be taken. The machine's clock measured 3.2 GHz (a
// chain of dependent float adds): a four-lane step of the old code took
// some 435 cycles, against some 210 by the latencies of its chain of
// dependent operations.
// Measured and not kept (the same bits, pinned to one core, taken in
// turn, old and new in alternate order; each round's new run over its old
// one): a row's normal mass, bounce and friction as the fourth floats of
// its normal, rA and rB (the four-lane step's loads of those vectors bring
// them, on one shuffle each, instead of loads and shuffles of their own;
// the one- and two-row code clearing that lane), 256.48 million
// instructions instead of 256.59, a median 1.007 over 60 rounds and 1.006
// over 100 (40 faster; Bullet 0.0344, ratios 1.24, 1.25); with it the
// step's lanes of active rows as a mask from a table of sixteen instead
// of four flags moved into the lanes, 256.66 million, 1.008 over 60 and
// 0.997 over 100; the table alone, 256.76 million, 0.9996 over 120 rounds
// (60 faster; 0.0442 against 0.0437 ms a step, Bullet 0.0348, ratio 1.24
// both). Nor the four-lane passes compiled for AVX (three-operand forms,
// no copies between registers; the same bits, it has no fused products):
// 233.18 million instructions instead of 256.59, yet a median 0.9955 over
// 60 rounds (33 faster) and 0.993 over 100 (57 faster; Bullet 0.0538,
// ratios 1.19 both), and it would need the processor asked at run time.
// A four-lane step is some 1,620 instructions (140.5 million over 86,838
// steps): fewer of them, copies or shuffles, buy next to nothing; the
// step seems held by its chain of dependent operations. So a row's totals carried from one lane to the next in lane layout would
// cut shuffles alone (a rotation is a shuffle a register, and lane 0's
// row must be moved in from memory, against some two a register of the
// gather it replaces) and was not tried.
//
// Where the tower's step went before the change below (perf, self time,
// 60 runs): the four-lane passes 53 %; the pairs' setup 7.9 % (its
// validation and slot placing inline), the box pair's axis tests 7.2 %,
// the contact callback 6.2 %, the face clipping 5.8 %, the bodies' turn
// orthonormalized 2.3 %, the island's solve outside its passes 2.1 %, the
// integration 1.7 %, the contact generators 1.7 %, the shapes' world boxes
// 1.6 %. Counted by callgrind, the 600 steps' 238 million instructions:
// the solve 144 (the passes 141), the pairs' setup 70 of which the box
// pair function 48 (the clipping 29 with the callback's 16 in it), the
// integration 12. Some 15 % of the setup's own time sat on each point's
// normal mass, a chain of cross products, dots and a division, point by
// point.
// Then (pinned to one core, taken in turn, old then new and new then old
// in alternate rounds; the median of each run's three repetitions, of each
// run's ratio to Bullet of the same run and of each round's new run over
// its old one): before, the above; after, a pair whose four slots are all
// taken making the four points' normal masses at once on lanes (x, y and
// z of the arms and normals from the slot placing, each lane the one-point
// code's cross products, tensor product, dots and division in their
// order). 60 and 100 rounds of the tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0414 (1.24)       0.0411 (1.23)      0.992 (43 of 60)
//   Tower    0.0406 (1.24)       0.0403 (1.23)      0.992 (83 of 100)
// and 5 rounds of every scene (only the box pairs of four points take the
// change):
//   Pile     14.5 (0.80)         14.1 (0.80)        0.980
//   Tower    0.0405 (1.24)       0.0405 (1.23)      1.005
//   Pyramid  0.158 (0.34)        0.158 (0.33)       1.002
//   Spheres  2.79 (0.91)         2.75 (0.93)        0.996
//   Pen      2.17 (0.66)         2.10 (0.67)        0.968
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 255.97 million instructions instead of 256.59 (the
// pairs' setup 69.81 instead of 70.43), the pyramid's run 560.21 instead of
// 560.97; the pen's 6,922.2 instead of 6,904.7 and the spheres' 8,406.3
// instead of 8,384.1, in the setup's own code (its per-point loop and the
// vector steps around it, none of which their pairs of one or two points
// run on lanes; moving the lane masses out of line left the pen's count
// the same), whose times did not move (above; 0.968 and 0.996). The
// tower's step is still some 1.23 times Bullet's while both are awake.
// Taken for every pair of two or more points, the first form
// of the change: the tower's 100 rounds 0.990 (70 faster) and 0.989 (78),
// 256.13 million instructions, and the pen's run 6,946.2 million (its
// rolling balls' pairs of two points cost more on lanes than one at a
// time). Measured on the tower and not kept (the same bits): the setup's
// frames made straight into their places (the basis copied, the origin
// B's less A's, the shapes' products as Transform's product has them)
// instead of a frame copied, its origin written a float at a time and
// read back whole by the product's copy: 257.55 million instructions, 100
// rounds, the new run over the old a median 1.001 (49 faster); over the
// first form, each point's bias made on the lanes too (the packed minimum
// picks as MIN(0, x)): 255.82 million, 100 rounds, 1.002 (46 faster).
// Measured on the tower and not kept (the same bits, every scene's
// state_hash the same; pinned to one core, taken in turn, old then new and
// new then old in alternate rounds): the contact callback's normal divided
// by its length in one packed division (each lane the one quotient, a zero
// length masked to +0 after it) instead of three divisions one after the
// other behind the root. 100 rounds of the tower, 0.0403 ms a step before
// (Bullet 0.0326, ratio 1.24) and 0.0405 after (Bullet 0.0327, ratio
// 1.24), the new run over the old a median 1.004 (34 faster; 24 rounds
// before them, 1.004, 10 faster). Counted by callgrind: the tower's 600
// steps 256.02 million instructions instead of 255.95 (the callback's own
// lines 11.3 million instead of 11.8). Nor the callback reading the two
// points a float at a time (the box clipping writes them a float at a
// time right before the call, and the callback's first loads took two
// floats at once over those stores): 40 rounds, 1.004 (17 faster); with
// the packed division as well, 0.9998 (20 faster; 0.0400 ms a step both,
// Bullet 0.0323, ratio 1.24). The root and the quotients end in the new
// point's normal, which only its slot's stores take: nothing in the
// callback waits on them, and shortening them buys nothing. The
// callback's samples (perf, 60 runs, 7 % of the tower's) sit after the
// root and the divisions (some 25 %), where the in-order retirement waits
// on them, and on the first load of the nearest cached slot's impulses
// (7.5 %), which waits on the walk's comparisons picking the slot.
//
// Where the tower's step went before the change below (perf, self time,
// 60 runs): the four-lane passes 54 %, the pairs' setup 7.1 %, the box pair's
// axis tests 6.5 %, the contact callback 6.1 %, the face clipping 5.3 %, the
// turn orthonormalized 2.6 %, the island's solve outside its passes 2.1 %;
// of the passes' samples, the four-lane steps 78 %, the steps with two rows
// on 11 % and those with one row on 7 % (16 of each among an island's 184
// steps). Then (pinned to one core, taken in turn, old then new and new then
// old in alternate rounds; the median of each run's three repetitions, of
// each run's ratio to Bullet of the same run and of each round's new run
// over its old one): before, the above; after, the four-lane passes' loops
// over their lanes unrolled (each lane's place, row, bodies and active flag
// in registers, the step's live mask made from them instead of four stores
// to an array read back in one wide load, which waited for the stores to
// be written out; the kept bodies compared and the rows' flags stored
// without a loop). 40 rounds of the tower:
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Tower    0.0402 (1.24)       0.0395 (1.21)      0.982 (31 of 40)
// (30 rounds before them, 0.976, 25 faster) and 5 rounds of every scene
// (only the tower takes the four-lane passes; the others moved with the
// load):
//   Pile     16.3 (0.81)         15.8 (0.78)        1.016
//   Tower    0.0405 (1.22)       0.0397 (1.20)      0.991
//   Pyramid  0.161 (0.31)        0.159 (0.32)       0.992
//   Spheres  3.14 (0.93)         3.08 (0.89)        0.983
//   Pen      2.50 (0.63)         2.43 (0.56)        0.935
// Every scene's state_hash stayed the same. Counted by callgrind: the
// tower's 600 steps 249.7 million instructions instead of 256.0 (254.7
// with the lane loop of the passes alone unrolled, a median 0.996 over 40
// rounds, 24 faster). Measured on the tower and not kept (the same bits,
// 20 or 30 rounds each, the new run over the old): the steps with two rows
// on taken on the four lanes (two of them spare) instead of the two-row
// code, 261.1 million instructions, 1.015 (2 faster); those with one row
// on, 264.2 million, 1.020 (4 faster); the two-row code out of line, 256.7
// million, 1.007 (9 faster); a step whose pairs follow the kept ones down
// the stack (each lane's B the kept A of its own lane and each lane's A the
// kept B of the lane before: some 70 % of the steps that take other
// bodies) taking the bodies' velocities, masses and tensors from the lanes,
// moved one lane on, instead of storing them all back and gathering them
// again (only the kept Bs stored, the first lane's new bodies read from
// memory), 255.6 million, 1.011 (1 faster); over the kept change, the
// gather of the bodies' tensors unrolled too, 249.8 million, 1.036 (1 of
// 30 faster), and the rows with a lane on passed to the one- and two-row
// code by a mask of lanes instead of an array, 250.1 million, 1.005 (10 of
// 30). Not built: the nearest cached slot's impulses loaded ahead of the
// walk in the contact callback. Its walk's branches are predicted, so the
// slot's loads start on the predicted index; the pick made without a
// branch (measured before, 1.006) would put the walk's comparisons ahead
// of them, and loading every slot's impulses first adds some 40
// instructions a call for the same dependent pick.
// Then (the same way): before, the above; after, a stepped body's inverse
// transform made from the placed transform's floats (each origin row's dot
// in Vector3::dot's order) and set whole, instead of the turned basis
// written into a record and read back for its origin in words wider than
// the stores just made. 40 rounds of the tower, the new run over the old a
// median 0.994 (28 faster; 30 rounds before them, 0.994, 18 faster); the
// tower's 600 steps 249.4 million instructions instead of 249.7, the
// pen's run 6,912.6 million instead of 6,922.0. Every scene against the
// program before both changes, 5 rounds (Bullet's own figures moved by up
// to 6 % between a round's two runs):
//   scene    before ms (ratio)   after ms (ratio)   new / old
//   Pile     15.2 (0.77)         16.8 (0.80)        1.112
//   Tower    0.0412 (1.21)       0.0397 (1.20)      0.948
//   Pyramid  0.161 (0.34)        0.159 (0.33)       0.985
//   Spheres  2.88 (0.90)         3.07 (0.92)        1.054
//   Pen      2.23 (0.61)         2.39 (0.65)        1.020
// and again on their own, in turn: the pile 15.7 and 15.1 ms (6 rounds, a
// median 1.007), the spheres 2.94 and 2.90 (10 rounds, 1.007), the pen
// 2.26 and 2.26 (6 rounds, 0.982); the spheres and the pen with the second
// change alone, 0.982 and 1.008 (6 rounds): within the machine's noise.
// Every scene's state_hash stayed the same. Measured on the tower and not
// kept (the same bits): the stepped transform handed to _set_transform
// from three whole stores (its copy's wide loads over orthonormalize's and
// the origin's narrower stores), 30 rounds, 1.003 (12 faster).
// Both changes against the program before them, 30 rounds of the tower:
// 0.0405 ms a step (1.24) before, 0.0394 (1.21) after, the new run over
// the old a median 0.974 (30 of 30 faster).
// Then (the same way): the contact callback's walk over the cached slots
// unrolled over the four, each leaving it past the last point cached: the
// tower's 600 steps 248.6 million instructions instead of 249.4; two sets
// of 30 rounds of the tower, the new run over the old a median 0.988 (25
// faster) and 0.988 (24 faster); 5 rounds of the spheres and the pen,
// 0.958 and 0.960 (4 faster each), 20 of the pyramid 0.993 (12 faster).
// Every scene's state_hash stayed the same.
// The three changes against the program before them, 30 rounds of the
// tower: 0.0416 ms a step (1.23) before, 0.0400 (1.18) after, the new run
// over the old a median 0.959 (24 faster).
// Measured on the tower and not kept (the same bits: the tower's state_hash
// the same, every scene's for the second; pinned to one core, 30 rounds in
// turn, old then new and new then old in alternate rounds, the median of
// each run's three repetitions): the four-lane passes' registers given out
// with the loops' pressure weighed as well (GCC's ira-loop-pressure beside
// the scheduling options they take), 943 stack loads and stores in the
// passes' code instead of 962, 0.0392 ms a step (1.20) against 0.0389
// (1.19), the new run over the old a median 1.011 (9 faster); with
// ira-region=one instead, 953, 1.002 (11 faster); with rename-registers,
// 962, 1.004 (10 faster); the records whose narrow stores were read back in
// a wide load, as perf annotate and the disassembly show them, filled in
// place (the island walk's acting entry, a row body and an island's ends
// pushed whole from the stack) and a stepped body's inverse transform
// written as three whole words of four floats for its copy into place:
// 248.63 million instructions instead of 248.57 (the words' packing 84
// thousand more in the integration), 1.002 (14 faster); the records filled
// in place alone, 1.002 (9 faster). None of those loads is on the passes'
// chain, and the wait is hidden behind it. Where the passes wait (perf, 60
// runs): their two hottest instructions, 5.9 % of their samples, sit right
// after the friction's root and the division by it.
//
// Where the fall's first 200 steps went (perf, self time; 3.5 ms a step at
// that load, Bullet's 2.3): the solve 37 % (its islands' rows 2,300 to
// 2,700 a step against 1,700 once settled), the broad phase 27 % (the tree
// queries of bodies that left their grown boxes 10 %, the records' drops,
// flips and checks 9 %), the island walk 9 % over up to 13,900 pairs, the
// pairs' setup 7 %. Every ball of a heap touching the ground shares it,
// so no two of its rows a lag apart were free of a shared body: the passes
// took two rows side by side, a branch on each impulse of each.
// Then (pinned to one core, 5 rounds of each scene taken in turn, old, new
// and Bullet; the median of the runs and of each run's ratio to Bullet of
// the same round): before, the above; after, the rows of an island sorted
// into waves, a row's wave one past that of the last row before it that
// shares a body with it, a body that no pass changes (no mass, no
// inertia, finite velocities with no -0) aside, and each pass taking the
// waves in turn, four active rows of a wave at a time on the lanes (an
// island passed again one row at a time when an impulse was not finite):
//   scene    before ms (ratio)   after ms (ratio)
//   Pile     15.1 (0.84)         12.3 (0.67)
//   Tower    0.0299 (1.17)       0.0299 (1.16)
//   Pyramid  0.125 (0.36)        0.111 (0.32)
//   Spheres  2.45 (0.98)         1.80 (0.73)
//   Pen      1.92 (0.73)         1.31 (0.53)
//   Fall     2.44 (1.29)         1.70 (0.91)
// and the fall's steps 0-199 3.23 ms (1.51) before, 2.21 (1.05) after,
// 200-399 2.47 (1.26) and 1.61 (0.85), 400-599 1.65 (1.05) and 1.24
// (0.78). Every scene's state_hash stayed the same. The tower keeps its
// four passes at once. Counted by callgrind the fall's 600 steps took
// more instructions, 8.655 billion instead of 8.028 (a lane's rows are
// gathered, and a spare lane is stepped too): the time went to the
// branches and the chain of each row's pass, which four independent rows
// on the lanes no longer wait on. A heap's waves hold some four rows a
// step on the whole (0.26 to 0.30 steps a row); with the ground taken
// as a body like the others, 0.3 to 0.56.
// Then (the same way, 15 rounds of the fall and 7 of each other scene):
// the tree query reading, for each node it takes, one cache line that
// holds its children's boxes and how to take each (a node with children,
// or a leaf's slot) instead of the node and then both children, and
// nothing of a leaf: the fall's steps 0-199 2.25 ms (1.07) before, 2.17
// (1.03) after, the whole run 1.70 (0.91) and 1.65 (0.89); the pile 10.4
// (0.64) and 10.3 (0.62), the spheres 1.81 (0.73) and 1.79 (0.71), the pen
// 1.37 (0.58) and 1.33 (0.55), the tower and the pyramid the same. The
// queries of the fall's first 200 steps, some 150 a step at most, each
// take 60 to 430 nodes (17 to 83 leaves); their lines were misses, the
// query's hottest instruction the first load of a node's line. Asking
// ahead for the line of a node's second child, and for the island walk's
// links a few lines on, measured slower.
// Then (11 rounds of the fall, 7 of each other scene): a node's query
// line holding its children's children instead (a leaf child itself), four
// entries tested on the lanes at once: a box that meets the query lies in
// a child that does, so the walk takes the same leaves in the same order
// in half the node reads (each a chain: the line, its test, the push, the
// pop). The fall's steps 0-199 2.10 ms (1.03) before, 1.99 (0.98) after,
// the whole run 1.60 (0.88) and 1.56 (0.87); the spheres 2.29 (0.71) and
// 2.08 (0.68), the pen 1.78 (0.52) and 1.68 (0.52), the pile, tower and
// pyramid the same. Where the fall's first 200 steps went before it, by
// time stamp counts at a light load (millions a step): the broad phase's
// moves 2.0 of 5.9 (the queries 0.68, the pairs begun and ended 0.52 with
// their constraints' making and freeing, the records dropped 0.27, the
// records' checks 0.2, the tree's moves 0.17), the solve 1.4, the pairs'
// setup 1.2, the island walk 0.7; after 400 steps the moves take 0.24.
// Then: the records a move's checks flip found first and asked for, with
// the other entries' lists, and flipped after in their order; the records
// a rebuild drops asked for the same way before the drops. The fall's
// first 200 steps' moves, by time stamp counts over 8 runs of each in
// turn, a median 1.25 million a step instead of 1.41; in time within the
// machine's noise (11 rounds, steps 0-199 1.84 ms (1.03) before, 1.80
// (1.01) after).
// A program's time was seen to depend on where the page cache put its
// pages: one copy of a build took 2.4 times as long in the solve as
// another copy of the same bits, every run. The figures below take a fresh
// copy of each program for each run.
// Then (pinned to one core, rounds taken in turn, each run a fresh copy;
// the median of the runs and of each round's old run over its new one):
// the waves' steps written once for four and for eight lanes, the eight
// built for processors with AVX (the same operations on each lane, in the
// three-operand forms, so the same bits), taken where a wave has five
// active rows or more; the eight-lane step out of line (inlined among the
// waves' other steps, four in ten of its instructions went to the stack),
// the registers' upper halves cleared before the base build's code runs
// again (a first build without that, and with the four lanes' steps
// called out of line, took a quarter longer in the setup after the
// solve), and the records' fields gathered by their offsets:
//   scene    before ms   after ms   old / new
//   Fall     2.35        2.09       1.16 (21 rounds)
//   Pile     13.2        12.0       1.09
//   Tower    0.0450      0.0450     0.996 (60 rounds)
//   Pyramid  0.151       0.148      1.02
//   Spheres  2.47        2.37       1.11
//   Pen      1.66        1.42       1.11
// and the fall's steps 0-199 2.94 ms (0.96 of Bullet's) before, 2.61
// (0.86) after, the whole run 0.86 and 0.76 of Bullet's. Every scene's
// state_hash stayed the same. Counted by callgrind, the fall's 600 steps
// 7.164 billion instructions instead of 8.686, the tower's 230.3 million
// instead of 230.0 (its four lanes' step the same code in the same order).
// All of the fall's work together (pinned to one core, rounds taken in
// turn, each run a fresh copy of its program, at load 4-10; the median of
// the runs and of each round's ratio to Bullet's run): before, the program
// as the fall scene came in; after, the above:
//   scene               before ms (ratio)   after ms (ratio)   Bullet ms
//   Fall (25 rounds)    2.93 (1.22)         2.00 (0.77)        2.38
//     steps 0-199       3.76 (1.41)         2.43 (0.86)        2.81
//     steps 200-399     2.99 (1.21)         1.92 (0.73)        2.39
//     steps 400-599     2.11 (1.03)         1.41 (0.70)        1.94
//   Pile (7)            11.6 (0.78)         8.30 (0.55)        14.9
//   Tower (40)          0.0293 (1.18)       0.0290 (1.18)      0.0246
//   Pyramid (13)        0.124 (0.36)        0.107 (0.32)       0.340
//   Spheres (13)        2.54 (0.99)         1.51 (0.61)        2.49
//   Pen (13)            1.89 (0.74)         1.14 (0.45)        2.54
// Every scene's state_hash the same throughout.

#include "core/globals.h"
#include "servers/physics/physics_server_sw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#ifdef VARLO_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

const float bp3_step = 1.0f / 60.0f;
const float bp3_gravity = 9.80665f;

struct Bp3Body {
	float x, y, z;
	bool sphere;
};

// The moving bodies of a scene; the ground is a static box under y = 0.
struct Bp3Scene {
	std::vector<Bp3Body> bodies;
	bool bowl = false;
	bool plane = false; // the ground a static plane at y = 0 instead of the box
	float box_half = 1; // the boxes' half extent
	float mass = 2;
	int steps = 200;
	int watched = 0; // the body whose height is reported
};

// The calling thread's CPU time in milliseconds.
double bp3_cpu_ms() {
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// A run of more than one segment of 200 steps is timed per segment too:
// the first steps of a fall (pairs made and ended as the bodies scatter)
// cost another thing than the settled ones.
const int bp3_segment_steps = 200;
const int bp3_segments_max = 3;

// The CPU time of a scene's runs, in all and per segment.
struct Bp3Timing {
	double total_ms = 0;
	double segment_ms[bp3_segments_max] = {};
};

// Takes p_scene.steps steps of p_step, adding their CPU time to r_timing.
template <class Step>
void bp3_time_steps(const Bp3Scene &p_scene, Bp3Timing &r_timing, const Step &p_step) {
	const double begin = bp3_cpu_ms();
	double mark = begin;
	for (int i = 0; i < p_scene.steps; i++) {
		p_step();
		if ((i + 1) % bp3_segment_steps == 0 && i < bp3_segment_steps * bp3_segments_max) {
			const double now = bp3_cpu_ms();
			r_timing.segment_ms[i / bp3_segment_steps] += now - mark;
			mark = now;
		}
	}
	r_timing.total_ms += bp3_cpu_ms() - begin;
}

// The mean ms a step, and of each segment when there are several
// ("ms_0_199", "ms_200_399", ...).
void bp3_report_timing(benchmark::State &p_state, const Bp3Scene &p_scene, const Bp3Timing &p_timing) {
	const double runs = double(p_state.iterations());
	p_state.counters["ms_per_step"] = p_timing.total_ms / (p_scene.steps * runs);
	if (p_scene.steps <= bp3_segment_steps)
		return;
	for (int k = 0; k < bp3_segments_max && (k + 1) * bp3_segment_steps <= p_scene.steps; k++) {
		const std::string name = "ms_" + std::to_string(k * bp3_segment_steps) + "_" + std::to_string((k + 1) * bp3_segment_steps - 1);
		p_state.counters[name] = p_timing.segment_ms[k] / (bp3_segment_steps * runs);
	}
}

// Folds the bits of p_count floats into an FNV-1a hash.
uint64_t bp3_hash_floats(uint64_t p_hash, const float *p_values, int p_count) {
	for (int i = 0; i < p_count; i++) {
		uint32_t bits;
		memcpy(&bits, p_values + i, sizeof(bits));
		for (int k = 0; k < 4; k++) {
			p_hash ^= (bits >> (8 * k)) & 0xff;
			p_hash *= 1099511628211ull;
		}
	}
	return p_hash;
}

// How far below y = 0 a body at p_origin turned by p_basis reaches.
float bp3_depth(const Bp3Scene &p_scene, const Bp3Body &p_body, const Vector3 &p_origin, const Matrix3 &p_basis) {
	if (p_body.sphere)
		return 0.5f - p_origin.y;
	float reach = 0;
	for (int i = 0; i < 3; i++)
		reach += std::fabs(p_basis[1][i]) * p_scene.box_half;
	return reach - p_origin.y;
}

Bp3Scene bp3_pile() {
	Bp3Scene s;
	for (int layer = 0; layer < 47; layer++) {
		float shift = -0.35f * layer;
		for (int i = 0; i < 8; i++) {
			for (int j = 0; j < 8; j++)
				s.bodies.push_back({ i * 2.5f + shift, 1.0f + layer * 2.0f, j * 2.5f + shift, false });
		}
	}
	return s;
}

Bp3Scene bp3_tower() {
	Bp3Scene s;
	for (int layer = 0; layer < 20; layer++)
		s.bodies.push_back({ 0, 1.0f + layer * 2.0f, 0, false });
	s.watched = 19;
	return s;
}

Bp3Scene bp3_pyramid() {
	Bp3Scene s;
	s.box_half = 0.5f;
	s.mass = 1;
	s.steps = 600;
	for (int layer = 0; layer < 8; layer++) {
		int side = 8 - layer;
		float start = -0.5f * (side - 1);
		for (int i = 0; i < side; i++) {
			for (int j = 0; j < side; j++)
				s.bodies.push_back({ start + i, 0.5f + layer, start + j, false });
		}
	}
	s.watched = int(s.bodies.size()) - 1;
	return s;
}

// The lattice of spheres, each layer shifted by a few centimetres in x and z
// so that the spheres do not stand as columns.
Bp3Scene bp3_spheres() {
	Bp3Scene s;
	s.steps = 600;
	s.mass = 1;
	for (int i = 0; i < 1000; i++) {
		int layer = i / 100;
		float shift = 0.03f * float(layer % 4) - 0.045f;
		s.bodies.push_back({ (i % 10) * 1.1f - 5 + shift, 2.0f + layer * 1.1f, ((i / 10) % 10) * 1.1f - 5 - shift * 0.5f, true });
	}
	return s;
}

Bp3Scene bp3_pen() {
	Bp3Scene s = bp3_spheres();
	s.bowl = true;
	return s;
}

// A lattice of 10 × 10 × 10 spheres 1.2 apart over a static plane, the
// lowest layer 0.5 above it, each layer set off from the one below by a
// few centimetres in x and z (three offsets in turn), so that the columns
// topple and the spheres scatter before they settle.
Bp3Scene bp3_fall() {
	Bp3Scene s;
	s.plane = true;
	s.steps = 600;
	s.mass = 1;
	for (int layer = 0; layer < 10; layer++) {
		const float dx = 0.04f * float(layer % 3 - 1);
		const float dz = 0.04f * float((layer + 1) % 3 - 1);
		for (int row = 0; row < 10; row++) {
			for (int col = 0; col < 10; col++)
				s.bodies.push_back({ (col - 4.5f) * 1.2f + dx, 1.0f + layer * 1.2f, (row - 4.5f) * 1.2f + dz, true });
		}
	}
	return s;
}

// The static boxes: half extents and centres.
struct Bp3Static {
	float hx, hy, hz, x, y, z;
};

std::vector<Bp3Static> bp3_statics(const Bp3Scene &p_scene) {
	std::vector<Bp3Static> out;
	if (p_scene.plane)
		return out;
	out.push_back({ 100, 1, 100, 0, -1, 0 });
	if (p_scene.bowl) {
		out.push_back({ 1, 10, 8, -8, 10, 0 });
		out.push_back({ 1, 10, 8, 8, 10, 0 });
		out.push_back({ 8, 10, 1, 0, 10, -8 });
		out.push_back({ 8, 10, 1, 0, 10, 8 });
	}
	return out;
}

void bp3_varlo(benchmark::State &p_state, Bp3Scene (*p_make)()) {
	Bp3Scene scene = p_make();
	Bp3Timing timing;
	float end_y = 0, sink = 0;
	int awake = 0;
	uint64_t state_hash = 0; // every moving body's transform and velocities at the end
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Globals *globals = memnew(Globals);
		PhysicsServerSW *ps = memnew(PhysicsServerSW);
		ps->init();
		RID space = ps->space_create();
		ps->space_set_active(space, true);
		std::vector<RID> rids, shapes;
		for (const Bp3Static &st : bp3_statics(scene)) {
			RID shape = ps->shape_create(PhysicsServer::SHAPE_BOX);
			ps->shape_set_data(shape, Vector3(st.hx, st.hy, st.hz));
			shapes.push_back(shape);
			RID b = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
			ps->body_add_shape(b, shape, Transform());
			ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(st.x, st.y, st.z)));
			ps->body_set_space(b, space);
			rids.push_back(b);
		}
		if (scene.plane) {
			RID shape = ps->shape_create(PhysicsServer::SHAPE_PLANE);
			ps->shape_set_data(shape, Plane(Vector3(0, 1, 0), 0));
			shapes.push_back(shape);
			RID b = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
			ps->body_add_shape(b, shape, Transform());
			ps->body_set_space(b, space);
			rids.push_back(b);
		}
		RID box = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(box, Vector3(scene.box_half, scene.box_half, scene.box_half));
		RID ball = ps->shape_create(PhysicsServer::SHAPE_SPHERE);
		ps->shape_set_data(ball, 0.5f);
		shapes.push_back(box);
		shapes.push_back(ball);
		std::vector<RID> moving;
		for (const Bp3Body &body : scene.bodies) {
			RID b = ps->body_create(PhysicsServer::BODY_MODE_RIGID, false);
			ps->body_add_shape(b, body.sphere ? ball : box, Transform());
			ps->body_set_param(b, PhysicsServer::BODY_PARAM_MASS, scene.mass);
			ps->body_set_state(b, PhysicsServer::BODY_STATE_CAN_SLEEP, true); // as a RigidBody's
			ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(body.x, body.y, body.z)));
			ps->body_set_space(b, space);
			rids.push_back(b);
			moving.push_back(b);
		}
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, bp3_gravity);
		p_state.ResumeTiming();

		bp3_time_steps(scene, timing, [&]() {
			ps->sync();
			ps->flush_queries();
			ps->step(bp3_step);
		});

		p_state.PauseTiming();
		end_y = Transform(ps->body_get_state(moving[scene.watched], PhysicsServer::BODY_STATE_TRANSFORM)).origin.y;
		awake = 0;
		sink = 0;
		state_hash = 14695981039346656037ull;
		for (size_t i = 0; i < moving.size(); i++) {
			awake += !bool(ps->body_get_state(moving[i], PhysicsServer::BODY_STATE_SLEEPING));
			Transform t = ps->body_get_state(moving[i], PhysicsServer::BODY_STATE_TRANSFORM);
			sink = std::max(sink, bp3_depth(scene, scene.bodies[i], t.origin, t.basis));
			Vector3 lv = ps->body_get_state(moving[i], PhysicsServer::BODY_STATE_LINEAR_VELOCITY);
			Vector3 av = ps->body_get_state(moving[i], PhysicsServer::BODY_STATE_ANGULAR_VELOCITY);
			const float state[18] = { t.basis[0][0], t.basis[0][1], t.basis[0][2], t.basis[1][0], t.basis[1][1], t.basis[1][2],
				t.basis[2][0], t.basis[2][1], t.basis[2][2], t.origin.x, t.origin.y, t.origin.z, lv.x, lv.y, lv.z, av.x, av.y, av.z };
			state_hash = bp3_hash_floats(state_hash, state, 18);
		}
		for (const RID &r : rids)
			ps->free(r);
		ps->free(space);
		for (const RID &r : shapes)
			ps->free(r);
		ps->finish();
		memdelete(ps);
		memdelete(globals);
		p_state.ResumeTiming();
	}
	bp3_report_timing(p_state, scene, timing);
	p_state.counters["end_y"] = end_y;
	p_state.counters["awake"] = awake;
	p_state.counters["sink"] = sink;
	// Folded to 32 bits, which a counter's double holds exactly.
	p_state.counters["state_hash"] = double(uint32_t(state_hash ^ (state_hash >> 32)));
}

#ifdef VARLO_HAVE_BULLET
void bp3_bullet(benchmark::State &p_state, Bp3Scene (*p_make)()) {
	Bp3Scene scene = p_make();
	Bp3Timing timing;
	float end_y = 0, sink = 0;
	int awake = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		btDefaultCollisionConfiguration config;
		btCollisionDispatcher dispatcher(&config);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
		world.setGravity(btVector3(0, -bp3_gravity, 0));
		world.getSolverInfo().m_numIterations = 8; // the server's count
		std::vector<btCollisionShape *> shapes;
		std::vector<btRigidBody *> bodies;
		for (const Bp3Static &st : bp3_statics(scene)) {
			btCollisionShape *shape = new btBoxShape(btVector3(st.hx, st.hy, st.hz));
			shapes.push_back(shape);
			btTransform t;
			t.setIdentity();
			t.setOrigin(btVector3(st.x, st.y, st.z));
			btRigidBody *b = new btRigidBody(0, new btDefaultMotionState(t), shape);
			world.addRigidBody(b);
			bodies.push_back(b);
		}
		if (scene.plane) {
			btCollisionShape *shape = new btStaticPlaneShape(btVector3(0, 1, 0), 0);
			shapes.push_back(shape);
			btTransform t;
			t.setIdentity();
			btRigidBody *b = new btRigidBody(0, new btDefaultMotionState(t), shape);
			world.addRigidBody(b);
			bodies.push_back(b);
		}
		btBoxShape *box = new btBoxShape(btVector3(scene.box_half, scene.box_half, scene.box_half));
		btSphereShape *ball = new btSphereShape(0.5f);
		shapes.push_back(box);
		shapes.push_back(ball);
		std::vector<btRigidBody *> moving;
		for (const Bp3Body &body : scene.bodies) {
			btCollisionShape *shape = body.sphere ? (btCollisionShape *)ball : (btCollisionShape *)box;
			btVector3 inertia;
			shape->calculateLocalInertia(scene.mass, inertia);
			btTransform t;
			t.setIdentity();
			t.setOrigin(btVector3(body.x, body.y, body.z));
			btRigidBody *b = new btRigidBody(scene.mass, new btDefaultMotionState(t), shape, inertia);
			world.addRigidBody(b);
			bodies.push_back(b);
			moving.push_back(b);
		}
		p_state.ResumeTiming();

		bp3_time_steps(scene, timing, [&]() { world.stepSimulation(bp3_step, 0, bp3_step); });

		p_state.PauseTiming();
		end_y = moving[scene.watched]->getWorldTransform().getOrigin().y();
		awake = 0;
		sink = 0;
		for (size_t i = 0; i < moving.size(); i++) {
			awake += moving[i]->isActive();
			const btTransform &t = moving[i]->getWorldTransform();
			const btMatrix3x3 &m = t.getBasis();
			Matrix3 basis(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
			sink = std::max(sink, bp3_depth(scene, scene.bodies[i], Vector3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()), basis));
		}
		for (btRigidBody *b : bodies) {
			world.removeRigidBody(b);
			delete b->getMotionState();
			delete b;
		}
		for (btCollisionShape *s : shapes)
			delete s;
		p_state.ResumeTiming();
	}
	bp3_report_timing(p_state, scene, timing);
	p_state.counters["end_y"] = end_y;
	p_state.counters["awake"] = awake;
	p_state.counters["sink"] = sink;
}
#endif

} // namespace

// Each scene of the server beside Bullet's, so that a filter on the scene's
// name runs the pair.
#ifdef VARLO_HAVE_BULLET
#define BP3_SCENE(m_name, m_make, m_iterations)                                                            \
	BENCHMARK_CAPTURE(bp3_varlo, m_name, m_make)->Iterations(m_iterations)->Unit(benchmark::kMillisecond); \
	BENCHMARK_CAPTURE(bp3_bullet, m_name, m_make)->Iterations(m_iterations)->Unit(benchmark::kMillisecond)
#else
#define BP3_SCENE(m_name, m_make, m_iterations) \
	BENCHMARK_CAPTURE(bp3_varlo, m_name, m_make)->Iterations(m_iterations)->Unit(benchmark::kMillisecond)
#endif

BP3_SCENE(Pile, bp3_pile, 1);
BP3_SCENE(Tower, bp3_tower, 3);
BP3_SCENE(Pyramid, bp3_pyramid, 1);
BP3_SCENE(Spheres, bp3_spheres, 1);
BP3_SCENE(Pen, bp3_pen, 1);
BP3_SCENE(Fall, bp3_fall, 1);
