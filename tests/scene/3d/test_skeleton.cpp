/*************************************************************************/
/*  test_skeleton.cpp                                                    */
/*************************************************************************/
// Skeleton and BoneAttachment over the recording server: the bone checks,
// the one deferred pass per batch of changes, the skinning transforms, the
// global poses, the saved form, and attachments placed at their bones.

#include "spatial_test_util.h"

#include "scene/3d/bone_attachment.h"
#include "scene/3d/skeleton.h"

namespace {

// The bones get indices 0, 1 and 2 in the order they are added, and the tests address them by
// these numbers. The changes made by chain() are still waiting for their deferred pass when it
// returns.
class SkeletonTest : public SpatialTreeTest {
protected:
	// A skeleton in the tree with a chain root -> hip -> knee.
	Skeleton *chain() {
		Skeleton *sk = add_node<Skeleton>();
		sk->add_bone("root");
		sk->add_bone("hip");
		sk->add_bone("knee");
		sk->set_bone_parent(1, 0);
		sk->set_bone_parent(2, 1);
		sk->set_bone_rest(0, Transform(Matrix3(), Vector3(0, 1, 0)));
		// The hip's turn of 0.5 radians makes the order of multiplication matter. It puts the
		// knee's global rest at y = 3 + 3 cos 0.5, about 5.63, instead of the 6 that adding the
		// offsets would give.
		sk->set_bone_rest(1, Transform(Matrix3(Vector3(0, 0, 1), 0.5f), Vector3(0, 2, 0)));
		sk->set_bone_rest(2, Transform(Matrix3(), Vector3(0, 3, 0)));
		return sk;
	}
};

TEST_F(SkeletonTest, BadNamesAndParentsAreRefused) {
	Skeleton *sk = chain();
	varlo_test::OutputCapture capture;
	// A colon, a slash and a name already taken are among the reasons for refusal. None of the
	// calls may add a bone, so the count stays at 3.
	for (const char *name : { "", "a:b", "a/b", "hip" })
		sk->add_bone(name);
	EXPECT_EQ(sk->get_bone_count(), 3);

	// A parent is either -1 or an index below the bone's own. That ordering rules out loops and
	// lets a pass handle parents before their children.
	const struct {
		int bone, parent;
		bool accepted;
	} cases[] = {
		{ 0, 0, false }, // itself: a loop
		{ 1, 2, false }, // a later bone: a loop once 2 points back
		{ 2, 2, false },
		{ 2, -2, false },
		{ 3, 0, false }, // past the end
		{ 2, -1, true },
		{ 2, 0, true },
	};
	for (const auto &cs : cases) {
		// Packs both numbers into one label: bone 1 with parent 2 shows as 12, and bone 2 with
		// parent -1 as 19.
		SCOPED_TRACE(cs.bone * 10 + cs.parent);
		// Bone 3 does not exist, so its parent is not read; asking for it would add a report of
		// its own.
		const int before = cs.bone < sk->get_bone_count() ? sk->get_bone_parent(cs.bone) : -1;
		// Drops the reports gathered so far, those of the refused names included, so that the
		// count below belongs to this row.
		capture.take();
		sk->set_bone_parent(cs.bone, cs.parent);
		if (cs.accepted) {
			EXPECT_EQ(sk->get_bone_parent(cs.bone), cs.parent);
		} else {
			EXPECT_EQ(capture.errors().size(), 1u);
			if (cs.bone < sk->get_bone_count()) {
				EXPECT_EQ(sk->get_bone_parent(cs.bone), before);
			}
		}
	}
	// A saved parent that points forward is refused the same way.
	capture.take();
	// Here p_bone is 1 and p_parent is 2, so p_parent>=p_bone holds and the earlier parent 0
	// stays.
	sk->set("bones/1/parent", 2);
	EXPECT_EQ(sk->get_bone_parent(1), 0);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_parent!=-1 && (p_parent<0 || p_parent>=p_bone) ' is true." }));
}

TEST_F(SkeletonTest, ManyChangesCostOnePassAndSkinningIsIdentityAtRest) {
	Skeleton *sk = chain();
	// The pass requested by chain() has not run yet. It merges with the six pose changes below,
	// and skeleton_resize, sent once in a pass, serves to count the passes.
	vs->clear_log();
	for (int i = 0; i < 5; i++)
		sk->set_bone_pose(0, Transform(Matrix3(), Vector3(i, 0, 0)));
	// The last value wins, so the flush sees an identity pose and none of the five offsets.
	sk->set_bone_pose(0, Transform());
	flush();
	EXPECT_EQ(vs->count("skeleton_resize"), 1);
	// args[0] is the bone index and args[1] the skinning transform.
	for (const std::vector<Variant> &args : sent_to("skeleton_bone_set_transform", sk->get_skeleton()))
		expect_xform_near(args[1], Transform());

	// A posed root moves its chain: R P R^-1.
	const Transform p(Matrix3(Vector3(1, 0, 0), 0.25f), Vector3(0, 0, 1));
	// No flush follows, so the getters have to bring the pending change up to date themselves.
	sk->set_bone_pose(0, p);
	const Transform r = sk->get_bone_rest(0);
	expect_xform_near(sk->get_bone_transform(0), r * p * r.affine_inverse());
	// The knee gets the same transform as the root. Its global pose is R P R1 R2, and multiplying
	// by the inverse of its global rest, R R1 R2, cancels R1 and R2.
	expect_xform_near(sk->get_bone_transform(2), r * p * r.affine_inverse());
}

TEST_F(SkeletonTest, DisabledBoneIgnoresItsPoseAndCustomPoseComposes) {
	Skeleton *sk = chain();
	sk->set_bone_pose(1, Transform(Matrix3(), Vector3(5, 0, 0)));
	sk->set_bone_enabled(1, false);
	// The disabled hip contributes its rest without the pose, and the knee below it still follows
	// the whole chain.
	expect_xform_near(sk->get_bone_global_pose(2), sk->get_bone_rest(0) * sk->get_bone_rest(1) * sk->get_bone_rest(2));

	const Transform c(Matrix3(), Vector3(0, 0, 7));
	sk->set_bone_custom_pose(0, c);
	sk->set_bone_pose(0, Transform(Matrix3(), Vector3(1, 0, 0)));
	// The custom pose goes between rest and pose. With plain offsets (0, 1, 0), (0, 0, 7) and (1,
	// 0, 0) the bone lands at (1, 1, 7).
	expect_xform_near(sk->get_bone_global_pose(0), sk->get_bone_rest(0) * c * Transform(Matrix3(), Vector3(1, 0, 0)));
	// Setting an identity custom pose takes it out again, leaving the rest times the pose.
	sk->set_bone_custom_pose(0, Transform());
	expect_xform_near(sk->get_bone_global_pose(0), sk->get_bone_rest(0) * Transform(Matrix3(), Vector3(1, 0, 0)));
}

TEST_F(SkeletonTest, GlobalPoseLandsTheBoneWhereAskedEvenRightAfterARestChange) {
	const Transform want(Matrix3(Vector3(0, 1, 0), 0.8f), Vector3(4, 5, 6));
	// Bone 0 has no parent to undo; bone 2 sits below two, one of them turned.
	for (int bone : { 0, 2 }) {
		SCOPED_TRACE(bone);
		Skeleton *sk = chain();
		// The inverse rests have not been computed yet (no pass ran since
		// the rests were set).
		sk->set_bone_global_pose(bone, want);
		// The tolerance is given because the pose is solved through inverses and then multiplied
		// back, which loses some float precision.
		expect_xform_near(sk->get_bone_global_pose(bone), want, 1e-4f);
		root()->remove_child(sk);
		memdelete(sk);
	}
}

TEST_F(SkeletonTest, PoseOutsideTheTreeIsRefusedAndChangesWaitForEntry) {
	Skeleton *sk = memnew(Skeleton);
	sk->add_bone("a");
	varlo_test::OutputCapture capture;
	sk->set_bone_pose(0, Transform(Matrix3(), Vector3(1, 0, 0)));
	// The refused pose leaves the bone at identity. Adding a bone is allowed out here, but its
	// update is held back: the flush sends nothing until the skeleton enters the tree.
	EXPECT_EQ(sk->get_bone_pose(0), Transform());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !is_inside_tree() ' is true." }));
	flush();
	EXPECT_EQ(vs->count("skeleton_resize"), 0);
	root()->add_child(sk);
	flush();
	// Exactly one resize, carrying the bone count 1.
	EXPECT_EQ(sent_to("skeleton_resize", sk->get_skeleton()), std::vector<std::vector<Variant> >({ { 1 } }));
}

TEST_F(SkeletonTest, LocalizeRestsMakesGlobalRestsParentRelative) {
	Skeleton *sk = chain();
	// Global rests built from the local ones. The hip's global offset is (0, 3, 0), and localizing
	// under the root at (0, 1, 0) has to bring back (0, 2, 0).
	const Transform g1 = sk->get_bone_rest(0) * sk->get_bone_rest(1);
	const Transform g2 = g1 * sk->get_bone_rest(2);
	const Transform r0 = sk->get_bone_rest(0);
	sk->set_bone_rest(1, g1);
	sk->set_bone_rest(2, g2);
	sk->localize_rests();
	// The root has no parent, so its rest is already relative and must come through unchanged.
	EXPECT_EQ(sk->get_bone_rest(0), r0);
	expect_xform_near(sk->get_bone_rest(0) * sk->get_bone_rest(1), g1);
	expect_xform_near(sk->get_bone_rest(0) * sk->get_bone_rest(1) * sk->get_bone_rest(2), g2);
}

TEST_F(SkeletonTest, SavedFormRoundTripsAndKeepsThePoseOut) {
	Skeleton *sk = chain();
	BoneAttachment *ba = add_node<BoneAttachment>(sk);
	ba->set_name("att");
	ba->set_bone_name("knee");
	sk->set_bone_pose(1, Transform(Matrix3(), Vector3(9, 9, 9)));

	Skeleton *copy = add_node<Skeleton>();
	// Stands in for the bound child under the same name, ready before the properties are set. It
	// is a plain Node, so the binding found later can come only from the copied property and not
	// from an attachment binding itself.
	Node *att = memnew(Node);
	att->set_name("att");
	copy->add_child(att);
	List<PropertyInfo> props;
	sk->get_property_list(&props);
	int stored = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String name = E->get().name;
		if (!name.begins_with("bones/"))
			continue;
		if (name.ends_with("/pose")) {
			// The pose is offered to the editor but not stored, so it is left out of the copy.
			EXPECT_EQ(E->get().usage, PROPERTY_USAGE_EDITOR);
			continue;
		}
		stored++;
		bool valid = false;
		// The copy starts without bones, so setting the listed properties in order also has to
		// create them.
		copy->set(name, sk->get(name), &valid);
		EXPECT_TRUE(valid) << varlo_test::str(name);
	}
	// Three bones with five stored fields each.
	EXPECT_EQ(stored, 15);
	EXPECT_EQ(copy->get_bone_count(), 3);
	EXPECT_EQ(copy->get_bone_parent(2), 1);
	EXPECT_EQ(copy->get_bone_rest(1), sk->get_bone_rest(1));
	EXPECT_EQ(Array(copy->get("bones/2/bound_childs")).size(), 1);
	EXPECT_EQ(copy->get_bone_pose(1), Transform());

	varlo_test::OutputCapture capture;
	bool valid = true;
	copy->set("bones/0/name", "other", &valid); // no renaming
	EXPECT_FALSE(valid);
	EXPECT_EQ(copy->get_bone_name(0), "root");
	// With three bones, index 5 is past the end and is reported. The rename above fails through
	// valid alone, which is why a single error is expected.
	copy->set("bones/5/name", "x", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Index which out of size (bones.size())." }));
}

TEST_F(SkeletonTest, AttachmentSitsAtItsBoneNotAtTheSkeletonOrigin) {
	Skeleton *sk = chain();
	BoneAttachment *ba = memnew(BoneAttachment);
	ba->set_bone_name("knee");
	sk->add_child(ba);
	Spatial *held = add_node<Spatial>(ba);
	held->set_translation(Vector3(0, 0, 1));
	// The pose is an identity; setting it still requests the pass that places the attachment.
	sk->set_bone_pose(1, Transform(Matrix3(), Vector3(0, 0, 0)));
	flush();

	// At rest the knee is at its global rest, whatever the skinning transform.
	const Transform knee = sk->get_bone_rest(0) * sk->get_bone_rest(1) * sk->get_bone_rest(2);
	expect_xform_near(ba->get_transform(), knee);
	expect_xform_near(held->get_global_transform(), knee * Transform(Matrix3(), Vector3(0, 0, 1)));

	// Renaming moves the binding; a name without a bone leaves it unbound.
	ba->set_bone_name("hip");
	// Setting a pose again requests a pass, which moves the attachment to its new bone.
	sk->set_bone_pose(0, Transform());
	flush();
	expect_xform_near(ba->get_transform(), sk->get_bone_rest(0) * sk->get_bone_rest(1));
	ba->set_bone_name("none");
	// A known transform to compare with: if the node were still bound, the pass below would
	// overwrite it with a bone's pose.
	ba->set_transform(Transform());
	sk->set_bone_pose(0, Transform(Matrix3(), Vector3(1, 0, 0)));
	flush();
	EXPECT_EQ(ba->get_transform(), Transform());
}

TEST_F(SkeletonTest, AttachmentHintListsTheBones) {
	Skeleton *sk = chain();
	BoneAttachment *ba = add_node<BoneAttachment>(sk);
	BoneAttachment *loose = add_node<BoneAttachment>();
	auto hint = [](BoneAttachment *p_ba) {
		List<PropertyInfo> props;
		p_ba->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
			if (E->get().name == "bone_name")
				return varlo_test::str(E->get().hint_string);
		// Reached only when no bone_name property is listed, so a missing property cannot pass for
		// a hint.
		return std::string("<none>");
	};
	EXPECT_EQ(hint(ba), "root,hip,knee");
	EXPECT_EQ(hint(loose), "");
}

TEST_F(SkeletonTest, FreedBoundNodeIsReportedAndKept) {
	Skeleton *sk = chain();
	Spatial *s = memnew(Spatial);
	sk->bind_child_node_to_bone(0, s);
	// Binding the same node twice must list it once.
	sk->bind_child_node_to_bone(0, s);
	List<Node *> bound;
	sk->get_bound_child_nodes_to_bone(0, &bound);
	EXPECT_EQ(bound.size(), 1);
	// Frees the node while it is still bound. The next pass finds no object behind the binding,
	// reports it once and goes on.
	memdelete(s);
	varlo_test::OutputCapture capture;
	sk->set_bone_pose(0, Transform());
	flush();
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !obj ' is true. Continuing..:" }));
}

} // namespace
