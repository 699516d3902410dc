#pragma once

// The whole syntax tree: node base, expressions and statements.
#include "frontend/ast_expr.h"
#include "frontend/ast_node.h"
#include "frontend/ast_stmt.h"
