#ifndef INSTRUCTSEQFILELOADER_H
#define INSTRUCTSEQFILELOADER_H

// Reads and writes command-sequence files (.seq), each the steps of one sequence.
// One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

#include <QJsonArray>

class InstructSEQFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".seq";
    static constexpr char Filter[] = "instruction seq File(*.seq)";

    InstructSEQFileLoader();
    ~InstructSEQFileLoader() override;

    // Puts the steps into the document, for save(). The steps are not looked into.
    bool setData(const QJsonArray &steps);
    // The steps of the loaded document: false, leaving `steps` as it was, when they are
    // missing or not a list.
    bool getData(QJsonArray &steps) const;
};

#endif // INSTRUCTSEQFILELOADER_H
