#pragma once
// The window's two lists as the programs fill them from a document just read. Both start with one
// leftover row, so that tests can tell "emptied" from "left alone".
#include <string>
#include <utility>
#include <vector>

#include "app/list_box.h"
#include "app/model_lists.h"
#include "model/mdx_document.h"

namespace tess::test {

inline const std::vector<std::string> kLeftoverRows = {"leftover"};

struct ListRows {
    std::vector<std::string> geosets;
    std::vector<std::string> animations;
};

inline ListRows listRows(const MdxDocument& document) {
    StringListBox geosetList, animationList;
    geosetList.rows = kLeftoverRows;
    animationList.rows = kLeftoverRows;
    fillModelLists(document, geosetList, animationList);
    return {std::move(geosetList.rows), std::move(animationList.rows)};
}

}  // namespace tess::test
