#pragma once
// The window's two lists of a model: one row per geoset (its name) and one per sequence, in file
// order, so that a row's index is the geoset's or the sequence's.
#include "app/list_box.h"
#include "model/mdx_document.h"

namespace tess {

// A list is replaced only when the file has the chunk it comes from; an empty chunk empties it.
void fillModelLists(const MdxDocument& document, IListBox& geosetList, IListBox& animationList);

}  // namespace tess
