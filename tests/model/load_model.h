#pragma once
// Loads MDX bytes the way the programs do: on a headless device, with two plain lists that start
// with one leftover row each, so that tests can tell "emptied" from "left alone".
#include <memory>
#include <string>
#include <vector>

#include "model/mdx_model.h"
#include "preview/headless_device.h"
#include "app/list_box.h"

namespace tess::test {

// A loaded model with the device and lists it was given; -> reaches the model.
class LoadedModel {
public:
    struct Parts {
        HeadlessDevice device;
        StringListBox geosetList;
        StringListBox animationList;
        std::unique_ptr<MdxModel> model;
    };
    explicit LoadedModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

    MdxModel* operator->() const { return parts_->model.get(); }
    MdxModel& operator*() const { return *parts_->model; }
    HeadlessDevice& device() const { return parts_->device; }
    const std::vector<std::string>& geosetRows() const { return parts_->geosetList.rows; }
    const std::vector<std::string>& animationRows() const { return parts_->animationList.rows; }

private:
    std::unique_ptr<Parts> parts_;
};

inline const std::vector<std::string> kLeftoverRows = {"leftover"};

inline LoadedModel loadModel(const std::vector<uint8_t>& bytes) {
    auto parts = std::make_unique<LoadedModel::Parts>();
    parts->geosetList.rows = kLeftoverRows;
    parts->animationList.rows = kLeftoverRows;
    parts->model = std::make_unique<MdxModel>(&parts->device, std::span<const uint8_t>(bytes), &parts->geosetList,
                                              &parts->animationList);
    return LoadedModel(std::move(parts));
}

}  // namespace tess::test
