/*************************************************************************/
/*  test_mesh_instance.cpp                                               */
/*************************************************************************/
// MeshInstance, MultiMeshInstance and WorldEnvironment over the recording
// server: the mesh as the instance's base, the morph weights as properties,
// the skeleton bound by path (and unbound when the path no longer names
// one), and the world's environment as the nodes come and go.

#include "spatial_test_util.h"

#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/scenario_fx.h"
#include "scene/3d/skeleton.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"

namespace {

using MeshInstanceTest = SpatialTreeTest;

// Two orders are at work. The property list is sorted by name, blink before smile, but the server
// is addressed by the mesh's own order, in which smile was added first and has index 0. Mixing
// them up would move the wrong morph.
TEST_F(MeshInstanceTest, MorphTargetsBecomeSortedWeightProperties) {
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_morph_target("smile");
	mesh->add_morph_target("blink");
	MeshInstance *mi = add_node<MeshInstance>();
	mi->set_mesh(mesh);
	EXPECT_EQ(sent_to("instance_set_base", mi->get_instance()).back(), std::vector<Variant>({ rid_arg(mesh->get_rid()) }));

	List<PropertyInfo> props;
	mi->get_property_list(&props);
	std::vector<std::string> morphs;
	// The list also holds the node's other properties, so only names under the morph prefix are
	// gathered.
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		if (String(E->get().name).begins_with("morph/"))
			morphs.push_back(varlo_test::str(E->get().name));
	EXPECT_EQ(morphs, std::vector<std::string>({ "morph/blink", "morph/smile" }));

	mi->set("morph/smile", 0.5);
	EXPECT_EQ(mi->get("morph/smile"), Variant(0.5));
	// Index 0 is smile's place in the mesh, although it is second in the sorted list.
	EXPECT_EQ(sent_to("instance_set_morph_target_weight", mi->get_instance()).back(), std::vector<Variant>({ 0, 0.5 }));

	// Taking the mesh away takes its morph properties too, so the read gives a nil Variant and not
	// the old 0.5. The server gets an empty RID as the base, and the box and faces are empty
	// instead of being read from a null mesh.
	mi->set_mesh(Ref<Mesh>());
	EXPECT_EQ(mi->get("morph/smile"), Variant());
	EXPECT_EQ(sent_to("instance_set_base", mi->get_instance()).back(), std::vector<Variant>({ rid_arg(RID()) }));
	EXPECT_EQ(mi->get_aabb(), AABB());
	EXPECT_EQ(mi->get_faces(VisualInstance::FACES_DYNAMIC).size(), 0);
}

TEST_F(MeshInstanceTest, SkeletonFollowsThePathAndGoesWhenThePathDoes) {
	Skeleton *sk = add_node<Skeleton>();
	MeshInstance *mi = add_node<MeshInstance>(sk); // default path ".."
	auto bound = [&]() { return sent_to("instance_attach_skeleton", mi->get_instance()).back()[0]; };
	EXPECT_EQ(bound(), rid_arg(sk->get_skeleton()));

	// Three ways for a path to name no skeleton: it is empty, it leads to a node of another type
	// (the skeleton's parent), or it leads nowhere. All three must unbind the old skeleton, but
	// only the missing node is reported.
	const struct {
		const char *path;
		bool silent;
	} cases[] = { { "", true }, { "../..", true }, { "../Missing", false } };
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.path);
		// Binds again first, so each row starts from a live skeleton and the empty RID can only
		// come from the path under test. The capture opens after this, leaving out anything the
		// rebinding prints.
		mi->set_skeleton_path(NodePath(".."));
		ASSERT_EQ(bound(), rid_arg(sk->get_skeleton()));
		varlo_test::OutputCapture capture;
		mi->set_skeleton_path(NodePath(cs.path));
		EXPECT_EQ(bound(), rid_arg(RID()));
		EXPECT_EQ(capture.errors().empty(), cs.silent);
	}
}

// This node never enters the tree: the base is sent as soon as the multimesh is set. Before that
// the box must be empty, with no multimesh to ask.
TEST_F(MeshInstanceTest, MultiMeshIsTheBase) {
	Ref<MultiMesh> mm = memnew(MultiMesh);
	MultiMeshInstance mmi;
	EXPECT_EQ(mmi.get_aabb(), AABB());
	mmi.set_multimesh(mm);
	EXPECT_EQ(sent_to("instance_set_base", mmi.get_instance()).back(), std::vector<Variant>({ rid_arg(mm->get_rid()) }));
	EXPECT_EQ(mmi.get_faces(VisualInstance::FACES_SOLID).size(), 0);
}

// The world has one environment slot and the nodes write to it in turn. The last to enter wins,
// and its leaving empties the slot.
TEST_F(MeshInstanceTest, WorldEnvironmentTakesOverAndLetsGo) {
	Ref<World> world = tree->get_root()->find_world();
	Ref<Environment> ea = memnew(Environment);
	Ref<Environment> eb = memnew(Environment);
	WorldEnvironment *a = memnew(WorldEnvironment);
	a->set_environment(ea);
	WorldEnvironment *b = memnew(WorldEnvironment);
	b->set_environment(eb);
	root()->add_child(a);
	EXPECT_EQ(world->get_environment(), ea);
	EXPECT_EQ(vs->last("scenario_set_environment").args, std::vector<Variant>({ rid_arg(world->get_scenario()), rid_arg(ea->get_rid()) }));
	{
		// Wraps only the second node's entry, so the warning is known to come from finding the
		// slot taken.
		varlo_test::OutputCapture capture;
		root()->add_child(b);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "World already has an environment (Another WorldEnvironment?), overriding." }));
	}
	EXPECT_EQ(world->get_environment(), eb);
	// Nothing is handed back: the first node is still in the tree, yet the world is left with no
	// environment.
	root()->remove_child(b);
	EXPECT_TRUE(world->get_environment().is_null());
	// The first node leaves when the slot is already empty, which must do no harm.
	root()->remove_child(a);
	EXPECT_TRUE(world->get_environment().is_null());
	// Entering again claims the slot once more. Setting a null environment while inside the tree
	// then has to empty it at once, without waiting for the node to leave.
	root()->add_child(a);
	a->set_environment(Ref<Environment>());
	EXPECT_TRUE(world->get_environment().is_null());
	// This node was taken out of the tree above, so no parent will free it.
	memdelete(b);
}

} // namespace
