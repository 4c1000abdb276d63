/*
 * Builds the client's executable path from the process texts and hands it to ctx.shell.
 */
#include "update/GameClient.h"

namespace velmarin {

bool StartGameClient(UpdateContext& ctx) {
    const ProcessTexts& texts = ctx.texts;
    return ctx.shell.open(joinPath(texts.InstallPath, texts.ClientExeName + ".exe"),
                          texts.AppDataFolder, texts.InstallPath);
}

} // namespace velmarin
