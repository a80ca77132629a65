// A try-out: MODEL.mdx OUT.iqm [height] converts every sequence.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "wip/iqm_export.h"

int main(int argc, char** argv) {
    // argc counts the program name, so two paths make 3; exit code 2 means missing arguments, 1 a
    // failed export.
    if (argc < 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    // The empty braces make an end-of-stream iterator, so reading runs to the end.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const tess::MdxLoad load = tess::readMdxDocument(bytes);
    tess::GameReadyOptions o;
    // Without a third argument, height keeps the default from GameReadyOptions.
    if (argc > 3) o.height = std::atof(argv[3]);
    const tess::GameReadyReport r = tess::exportGameReadyIqm(load.document, o, argv[2]);
    // Printed before the ok check, so a failed export still shows its warnings and adjustments.
    for (const auto& w : r.warnings) std::printf("warning: %s\n", w.c_str());
    for (const auto& a : r.adjustments) std::printf("fitted: %s\n", a.text.c_str());
    if (!r.ok) {
        std::printf("error: %s\n", r.error.c_str());
        return 1;
    }
    // The cast makes the argument match %llu whatever integer type fileSize has.
    std::printf("%d meshes, %d frames, %d vertices, %llu bytes\n", r.surfaceCount, r.frameCount, r.vertexCount, static_cast<unsigned long long>(r.fileSize));
    return 0;
}
