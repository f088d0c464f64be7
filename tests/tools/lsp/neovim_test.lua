-- Drives `scenario-tool lsp` from Neovim's own client: diagnostics of the
-- embedded train script (none), a misspelt keyword and its quick fix, hover
-- on the signal at 7900 m and on its s1, its inlay hints and semantic
-- tokens, completion at the start of a line and signature help in a
-- station line, a station renamed in both scripts, and the script laid
-- out by the guide's own mapping. Exits with status 0
-- when every step holds.
local dir = os.getenv("LSP_SCENARIO")
local log = {}
local function say(s) table.insert(log, s) end
local function finish(code)
  local f = io.open(os.getenv("HOME") .. "/esito.txt", "w")
  f:write(table.concat(log, "\n") .. "\n")
  f:close()
  vim.cmd((code == 0) and "qall!" or ("cquit " .. code))
end
local function check(ok, what)
  if not ok then
    say("FAILED: " .. what)
    finish(1)
    error(what)
  end
  say("ok: " .. what)
end

local ok, err = pcall(function()
  -- The guide's configuration, loaded as the user's init file, starts and
  -- attaches the server when a script is opened.
  local published = 0
  local default = vim.lsp.handlers["textDocument/publishDiagnostics"]
  vim.lsp.handlers["textDocument/publishDiagnostics"] = function(e, result, ctx, config)
    published = published + 1
    return default(e, result, ctx, config)
  end
  vim.cmd("edit " .. vim.fn.fnameescape(dir .. "/Ferrovello_2632-.txt"))
  local buf = vim.api.nvim_get_current_buf()
  local uri = vim.uri_from_bufnr(buf)
  local function attached()
    local clients = vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = buf }) or vim.lsp.buf_get_clients(buf)
    for _, c in pairs(clients) do
      if c.name == "scenario-tool" then return c end
    end
  end
  check(vim.wait(20000, function() return attached() ~= nil end, 20), "the guide's configuration starts the server")
  local client = attached().id
  check(vim.wait(20000, function() return published > 0 end, 20), "diagnostics published on open")
  check(#vim.diagnostic.get(buf) == 0, "no diagnostic on the embedded scenario")

  -- The line of the signal at 7900 m.
  local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  local row
  for i, l in ipairs(lines) do
    if l:match("^segnale,%s+7900,") then row = i - 1 end
  end
  check(row ~= nil, "the signal at 7900 m is in the script")

  local function request(method, params)
    local answers = vim.lsp.buf_request_sync(buf, method, params, 20000)
    check(answers ~= nil and answers[client] ~= nil and answers[client].err == nil, method .. " answers")
    return answers[client].result
  end

  -- Hover on the signal's position: its codes and kilometric post.
  local col = lines[row + 1]:find("7900") - 1
  local hover = request("textDocument/hover", { textDocument = { uri = uri }, position = { line = row, character = col } })
  local text = hover and hover.contents and hover.contents.value or ""
  say(text)
  check(text:find("Progressiva chilometrica: 6%+400") ~= nil, "hover says the kilometric post of 7900 m")
  check(text:find("segnale%s+codici 40 0 0") ~= nil, "hover says the signal's codes")

  -- Hover on the signal's s1 (its fourth item): the range an author should
  -- use, not the width the compiler reads.
  local s1 = select(2, lines[row + 1]:find("^segnale,[^,]*,[^,]*,")) + 2
  local field = request("textDocument/hover", { textDocument = { uri = uri }, position = { line = row, character = s1 } })
  local ftext = field and field.contents and field.contents.value or ""
  say(ftext)
  check(ftext:find('campo 3 (s1) di "segnale": da 0 a 9', 1, true) ~= nil, "hover gives s1 its documented range")

  -- Inlay hints of the signal's line: its position's name and post.
  local hints = request("textDocument/inlayHint", {
    textDocument = { uri = uri },
    range = { start = { line = row, character = 0 }, ["end"] = { line = row + 1, character = 0 } },
  })
  local labels = {}
  for _, h in ipairs(hints or {}) do labels[h.label] = h.position.character end
  check(labels["posizione:"] == col and labels["= 6+400"] == col + 4,
        "inlay hints name the position and give its post (= 6+400)")

  -- Semantic tokens: the signal's keyword is one, by the legend declared.
  local caps = vim.lsp.get_client_by_id(client).server_capabilities
  local legend = caps.semanticTokensProvider.legend.tokenTypes
  local data = request("textDocument/semanticTokens/full", { textDocument = { uri = uri } }).data
  local line, keyword = 0, nil
  for i = 1, #data, 5 do
    line = line + data[i]
    if line == row and keyword == nil then keyword = legend[data[i + 3] + 1] end
  end
  check(keyword == "keyword", "the signal's keyword is a keyword token")

  -- Completion at the start of a line: the train script's keywords only,
  -- with their fields as a snippet where the client declares snippets and
  -- as plain text where it does not.
  local items = request("textDocument/completion", { textDocument = { uri = uri }, position = { line = row, character = 0 } })
  local seen, general, insert, format = false, false, nil, nil
  for _, it in ipairs(items or {}) do
    if it.label == "segnale" then insert, format = it.insertText, it.insertTextFormat end
    if it.label == "lunghezza percorso" then general = true end
    if it.label == "[generale]" then seen = true end
  end
  local declared = vim.lsp.protocol.make_client_capabilities().textDocument.completion.completionItem.snippetSupport
  say("snippetSupport declared: " .. tostring(declared) .. "; segnale inserts " .. vim.inspect(insert) ..
      " (insertTextFormat " .. tostring(format) .. ")")
  if declared then
    check(format == 2 and insert ~= nil and insert:find("${1:posizione}", 1, true) ~= nil,
          "completion offers segnale with its fields as a snippet")
  else
    check(format == 1 and insert == "segnale, ", "completion offers segnale as plain text")
  end
  check(seen and not general, "completion offers [generale] and none of the line script's keywords")

  -- Signature help in a station line, after its second comma: field 2.
  local srow
  for i, l in ipairs(lines) do
    if srow == nil and l:match("^stazione,") then srow = i - 1 end
  end
  local scol = select(2, lines[srow + 1]:find("^stazione,[^,]*,")) + 1
  local sig = request("textDocument/signatureHelp", { textDocument = { uri = uri }, position = { line = srow, character = scol } })
  check(sig and sig.signatures and sig.signatures[1].label:find("^stazione, posizione, tipo") ~= nil,
        "signature help shows the station's fields")
  check(sig.activeParameter == 1, "signature help marks the second field (tipo)")

  -- segnale becomes segnalle: the check's diagnostic on the keyword.
  local before = published
  vim.api.nvim_buf_set_text(buf, row, 0, row, 7, { "segnalle" })
  local function misspelt()
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      if d.lnum == row and d.col == 0 and d.end_col == 8 and d.message:find('"segnalle"', 1, true) then return d end
    end
  end
  check(vim.wait(20000, function() return published > before and misspelt() ~= nil end, 20),
        "the misspelt keyword is reported on its range")
  say("diagnostic: " .. misspelt().message)

  -- Its quick fix, applied: the diagnostic goes.
  local actions = request("textDocument/codeAction", {
    textDocument = { uri = uri },
    range = { start = { line = row, character = 0 }, ["end"] = { line = row, character = 8 } },
    context = { diagnostics = {} },
  })
  check(actions ~= nil and #actions >= 1 and actions[1].edit ~= nil, "a quick fix is offered")
  say("quick fix: " .. actions[1].title)
  before = published
  vim.lsp.util.apply_workspace_edit(actions[1].edit, "utf-16")
  check(vim.api.nvim_buf_get_lines(buf, row, row + 1, false)[1]:match("^segnale,%s+7900,") ~= nil,
        "the quick fix writes segnale back")
  check(vim.wait(20000, function() return published > before and #vim.diagnostic.get(buf) == 0 end, 20),
        "the diagnostic is gone after the fix")

  -- A station renamed: its line here and the signboard of the line script,
  -- which stands only on the disk, in one edit.
  local station
  for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if l:match("^stazione,.*VALENZA$") then station = i - 1 end
  end
  check(station ~= nil, "the station VALENZA is in the script")
  local scol = vim.api.nvim_buf_get_lines(buf, station, station + 1, false)[1]:find("VALENZA") - 1
  -- Neovim's own rename, as the guide's F2 runs it with the name typed.
  vim.api.nvim_win_set_cursor(0, { station + 1, scol + 2 })
  vim.lsp.buf.rename("VALENZA PO")
  check(vim.wait(20000, function()
    return vim.api.nvim_buf_get_lines(buf, station, station + 1, false)[1]:match("VALENZA PO$") ~= nil
  end, 20), "the station line is renamed")
  local line_buf = vim.fn.bufnr(dir .. "/Ferrovello_linea.txt")
  local renamed = false
  for _, l in ipairs(line_buf >= 0 and vim.api.nvim_buf_get_lines(line_buf, 0, -1, false) or {}) do
    if l:find("(Galleria)(VALENZA PO)", 1, true) then renamed = true end
  end
  check(renamed, "the line script's signboard is renamed with it")

  -- The guide's <leader>f lays the script out: a signal written without
  -- blanks goes back into its table, and a second time changes nothing.
  local srow2
  for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if l:match("^segnale,%s+7900,") then srow2 = i - 1 end
  end
  local laid = vim.api.nvim_buf_get_lines(buf, srow2, srow2 + 1, false)[1]
  vim.api.nvim_buf_set_lines(buf, srow2, srow2 + 1, false, { (laid:gsub(",%s+", ",")) })
  vim.api.nvim_feedkeys("\\f", "mx", false)
  local formatted = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  say("formatted: " .. formatted[srow2 + 1])
  check(formatted[srow2 + 1]:match("^segnale,%s+7900,%s+%d") ~= nil, "the guide's <leader>f formats the signal's line")
  local again = request("textDocument/formatting", { textDocument = { uri = uri }, options = { tabSize = 8, insertSpaces = true } })
  check(again == nil or #again == 0, "formatting a formatted script changes nothing")

  vim.lsp.stop_client(client)
end)
if not ok then
  say("FAILED: " .. tostring(err))
  finish(1)
else
  finish(0)
end
