/*
 * Empties a list before adding the names in document order, so that no row left from an earlier
 * model shifts the indices.
 */
#include "app/model_lists.h"

namespace tess {

void fillModelLists(const MdxDocument& document, IListBox& geosetList, IListBox& animationList) {
    if (document.hasSequenceChunk) {
        animationList.resetContent();
        for (const Sequence& sequence : document.sequences) animationList.addString(sequence.name);
    }
    if (document.hasGeosetChunk) {
        geosetList.resetContent();
        for (const Geoset& geoset : document.geosets) geosetList.addString(geoset.name);
    }
}

}  // namespace tess
