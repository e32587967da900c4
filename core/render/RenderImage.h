#pragma once

#include "platform/Image.h"
#include "render/ColorPlan.h"
#include "render/GeometryPlan.h"

#include <memory>
#include <variant>
#include <vector>

namespace norvane {

/// A picture of the render pipeline as a recipe: a source bitmap and the steps still to apply to
/// it, in order. Adding a step makes a new recipe and renders nothing; PhotoPipeline::render runs
/// the steps, fusing them where it can. Every step keeps the source's size. Identity is that of
/// the recipe: a step that changes nothing is not added, and the result is the same recipe.
/// Immutable and shared; any thread.
class RenderImage {
public:
    using Step
        = std::variant<std::shared_ptr<const ColorPlan>, std::shared_ptr<const GeometryPlan>>;

    RenderImage() = default;
    /// Wraps a bitmap; a null bitmap gives a null recipe.
    explicit RenderImage(Image source);

    bool isNull() const { return !m_recipe; }
    int width() const { return m_recipe ? m_recipe->source.width() : 0; }
    int height() const { return m_recipe ? m_recipe->source.height() : 0; }
    const Image& source() const;
    const std::vector<Step>& steps() const;

    /// This recipe with one more step at the end. A null recipe stays null.
    RenderImage adding(Step step) const;

    /// Nothing else refers to this recipe or to its source bitmap's pixels, so a render that
    /// gives the recipe up may reuse that memory.
    bool ownsSourceAlone() const;

    /// The same recipe (identity, not equality of content).
    bool isSameAs(const RenderImage& other) const { return m_recipe == other.m_recipe; }

private:
    struct Recipe {
        Image source;
        std::vector<Step> steps;
    };
    std::shared_ptr<const Recipe> m_recipe;
};

} // namespace norvane
