/*
 * Prints, for one vertex at one frame of a sequence, the matrix the poser blended for it beside
 * the matrix NodePoses gives the first node of its vertex group, then the posed position. The
 * arguments are the model, sequence, frame within the sequence, geoset and vertex, in that order.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include "anim/fast_pose.h"
#include "anim/node_poses.h"
#include "md3/game_ready_plan.h"
#include "md3/game_ready_frames.h"
using namespace tess;
int main(int argc, char** argv) {
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const MdxLoad load = readMdxDocument(bytes);
    const int seq = atoi(argv[2]); const int frameInSeq = atoi(argv[3]); const int geoset = atoi(argv[4]); const int vertex = atoi(argv[5]);
    std::vector<std::string> w;
    auto plans = md3::planSequences(*load.document, {seq}, 15, w);
    AnimationState st(load.document); FastPoser poser(st); poser.setCaptureVertexMatrices(true);
    st.selectSequence(seq);
    anim::NodePoses np(st);
    // Poses each frame from 0 to the wanted one in turn, so any state carried between poses builds
    // up as in a run from the start. np.pose reads st afterwards, so it must follow this loop.
    for (int j = 0; j <= frameInSeq; ++j) poser.poseAtTime(md3::sampleTime(plans[0].start, plans[0].end, plans[0].frameCount, j));
    np.pose(st, false);
    const auto vm = poser.vertexMatrices(geoset)[static_cast<size_t>(vertex)];
    const auto& g = load.document->geosets[static_cast<size_t>(geoset)];
    const auto& grp = g.matrixGroups[g.bindVertices[static_cast<size_t>(vertex)].vertexGroup];
    printf("group:"); for (auto id : grp.objectIds) printf(" %d", id); printf("\n");
    // Just the group's first node is looked up, so the two matrices can be expected to agree only
    // when the group has one node.
    int node = st.findNodeIndex(grp.objectIds[0]);
    const auto& nm = np.matrices()[static_cast<size_t>(node)];
    printf("node %d %s flags %x\n", node, st.nodes()[node].name.c_str(), st.nodes()[node].flags);
    for (int r = 0; r < 4; ++r) printf("vertex %8.3f %8.3f %8.3f | node %8.3f %8.3f %8.3f\n", vm.m[r][0], vm.m[r][1], vm.m[r][2], nm.m[r][0], nm.m[r][1], nm.m[r][2]);
    printf("posed %g %g %g\n", st.vertices[geoset][vertex].position[0], st.vertices[geoset][vertex].position[1], st.vertices[geoset][vertex].position[2]);
}
