/*
 * Holds each recipe immutable behind a shared pointer, so copies share it and a null one reads as
 * an empty bitmap without steps.
 */
#include "render/RenderImage.h"

namespace norvane {

RenderImage::RenderImage(Image source)
{
    if (!source.isNull())
        m_recipe = std::make_shared<const Recipe>(Recipe { std::move(source), {} });
}

const Image& RenderImage::source() const
{
    // Returned by reference, so the empty fallback has to outlive the call.
    static const Image none;
    return m_recipe ? m_recipe->source : none;
}

const std::vector<RenderImage::Step>& RenderImage::steps() const
{
    static const std::vector<Step> none;
    return m_recipe ? m_recipe->steps : none;
}

bool RenderImage::ownsSourceAlone() const
{
    if (!m_recipe || m_recipe.use_count() != 1)
        return false;
    const auto& data = m_recipe->source.data();
    // Wrapped pixels have an owner of their own: anyone else holding it would see an in-place
    // render.
    return data && data.use_count() == 1
        && (!data->externalOwner || data->externalOwner.use_count() == 1);
}

RenderImage RenderImage::adding(Step step) const
{
    if (!m_recipe)
        return {};
    // Built afresh, because other RenderImages may share the current recipe.
    Recipe recipe { m_recipe->source, m_recipe->steps };
    recipe.steps.push_back(std::move(step));
    RenderImage result;
    result.m_recipe = std::make_shared<const Recipe>(std::move(recipe));
    return result;
}

} // namespace norvane
