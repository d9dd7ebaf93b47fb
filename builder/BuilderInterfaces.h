// The builder's contracts: the builder component (ILoomzBuilder) that holds
// a run's settings, the site model and build engine (IFactory), and what the
// build needs of the RTF converter (IBuilderConverter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kl {

class TFbDatabase;
class TFbTransaction;
class TFileCollection;

// What the site build asks of the converter: one hyperlink list per build,
// RTF conversion of item texts, and each page's head and foot.
class IBuilderConverter {
public:
    virtual ~IBuilderConverter() = default;
    // Replaces the hyperlink list with the name=target lines of `text`.
    virtual void SetHyperlinkList(const std::string& text) = 0;
    // RTF -> body markup. Never throws: failures leave what was converted.
    [[nodiscard]] virtual std::string Convert(const std::string& rtf) = 0;
    // Why the last Convert could not read its text; empty when it could.
    [[nodiscard]] virtual std::string LastConvertError() const { return {}; }
    // Head settings of the next HeadText.
    virtual void SetPageHead(const std::string& title, const std::string& headTags, const std::string& description,
                             const std::string& keywords) = 0;
    // Everything before the page body, each line followed by CR LF.
    [[nodiscard]] virtual std::string HeadText() = 0;
    // The closing tags after the body (no final line break).
    [[nodiscard]] virtual std::string FootText() = 0;
};

class IFactory;

// A build's settings. The objects set here are owned by the caller and must
// outlive the builder and its factory.
class ILoomzBuilder {
public:
    virtual ~ILoomzBuilder() = default;
    virtual void SetConverter(IBuilderConverter* converter) = 0;
    [[nodiscard]] virtual IBuilderConverter* Converter() const = 0;
    [[nodiscard]] virtual std::shared_ptr<IFactory> Factory() const = 0;
    // Stored unchanged.
    virtual void SetProjectFolder(const std::string& folder) = 0;
    // The folder with "/" appended when it does not end with one.
    [[nodiscard]] virtual std::string ProjectFolder() const = 0;
    virtual void SetProjectId(int32_t id) = 0;
    [[nodiscard]] virtual int32_t ProjectId() const = 0;
    virtual void SetDatabase(TFbDatabase* database) = 0;
    [[nodiscard]] virtual TFbDatabase* Database() const = 0;
    virtual void SetTransaction(TFbTransaction* transaction) = 0;
    [[nodiscard]] virtual TFbTransaction* Transaction() const = 0;
    // Creates a new site model that reads its settings through this builder.
    virtual void CreateFactory() = 0;
    // Frees the model of the factory.
    virtual void ReleaseModel() = 0;
};

// The site model and its build.
class IFactory {
public:
    virtual ~IFactory() = default;
    // Loads the project in ten steps. Throws EKestError for the failures
    // that end a run (project, items, references); other steps log and go on.
    virtual void Load() = 0;
    // Writes the site into the project folder. Logs "Build failed " +
    // message and rethrows on a failure.
    virtual void Build() = 0;
    // Opens the built home page with the desktop's default program, without
    // waiting for it; does nothing when there is no home page.
    virtual void ShowHomePage() = 0;
    // Frees every object of the model; the factory is not used afterwards.
    virtual void ReleaseModel() = 0;
    // The files the build produced, in order.
    [[nodiscard]] virtual const TFileCollection& Files() const = 0;
};

}  // namespace kl
