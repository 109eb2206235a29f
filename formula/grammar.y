/* The formula grammar; every action hands its work to CFormerParser. */
%require "3.8"
%define api.pure full
%define api.prefix {former_yy}
%define api.value.type {FormerSemValue}
%parse-param {CFormerParser* P}
%lex-param {CFormerParser* P}

%code requires {
#include "formula/lexer.h"
}

%code {
#include <cstring>

#include "formula/parser.h"

#define YYINITDEPTH 100
#define YYMAXDEPTH 10000

static int former_yylex(FormerSemValue* value, CFormerParser* P) { return P->Lex(value); }

static void former_yyerror(CFormerParser* P, const char* message) {
  if (std::strcmp(message, "memory exhausted") == 0) P->StackOverflow(YYMAXDEPTH);
  else P->Error(message);
}
}

%token FORMER_TOK_INT FORMER_TOK_REAL FORMER_TOK_FUNC FORMER_TOK_TIME FORMER_TOK_BAR FORMER_TOK_INDEX
%token FORMER_TOK_STYLE FORMER_TOK_COLOUR FORMER_TOK_RGB FORMER_TOK_SIGNAL FORMER_TOK_THICKN
%token FORMER_TOK_LINE_THICK FORMER_TOK_REAL_HQ FORMER_TOK_HQFIELD FORMER_TOK_FINANCE FORMER_TOK_CAPITAL
%token FORMER_TOK_COMPOSITE FORMER_TOK_PREFIX FORMER_TOK_IDENT FORMER_TOK_PARAM FORMER_TOK_BADFUNC
%token FORMER_TOK_STRING FORMER_TOK_COMMA FORMER_TOK_SEMI

%left FORMER_TOK_AND FORMER_TOK_OR
%left FORMER_TOK_EQ FORMER_TOK_GT FORMER_TOK_GE FORMER_TOK_LT FORMER_TOK_LE
%left '+' '-'
%left '*' '/'
%precedence UMINUS FORMER_TOK_NOT

%%

program
  : %empty
  | program statement FORMER_TOK_SEMI
  | program FORMER_TOK_SEMI
  | program error FORMER_TOK_SEMI { yyerrok; }
  ;

statement
  : FORMER_TOK_IDENT '=' expr {
      if (!P->AddStatement($3.i, FORMER_STMT_VAR, $1.i, -1, -1)) YYERROR;
    }
  | FORMER_TOK_IDENT ':' expr attrs {
      if (!P->AddStatement($3.i, FORMER_STMT_LINE, $1.i, int16_t($4.a), int16_t($4.b))) YYERROR;
    }
  | expr attrs {
      if (!P->AddStatement($1.i, FORMER_STMT_LINE, -1, int16_t($2.a), int16_t($2.b))) YYERROR;
    }
  ;

attrs
  : %empty { $$.a = -1; $$.b = -1; }
  | attrs FORMER_TOK_COMMA attr {
      int16_t first = int16_t($1.a), last = int16_t($1.b);
      if (!P->AddAttr(int16_t($3.i), $3.a, &first, &last)) YYERROR;
      $$.a = first;
      $$.b = last;
    }
  ;

/* attr leaves the attribute code in i and its value in a. */
attr
  : FORMER_TOK_STYLE { $$.i = FORMER_ATTR_STYLE; $$.a = $1.i; }
  | FORMER_TOK_SIGNAL { $$.i = FORMER_ATTR_SIGNAL; $$.a = $1.i; }
  | FORMER_TOK_COLOUR { $$.i = FORMER_ATTR_COLOUR; $$.a = $1.i; }
  | FORMER_TOK_THICKN { $$.i = FORMER_ATTR_THICK; $$.a = $1.i; }
  | FORMER_TOK_LINE_THICK '(' FORMER_TOK_INT ')' {
      if (!P->RangeCheck($3.i, 1, 9, "LINE_THICK参数范围为 1..9")) YYERROR;
      $$.i = FORMER_ATTR_THICK;
      $$.a = $3.i;
    }
  | rgb { $$.i = FORMER_ATTR_COLOUR; $$.a = $1.i; }
  ;

rgb
  : FORMER_TOK_RGB '(' FORMER_TOK_INT FORMER_TOK_COMMA FORMER_TOK_INT FORMER_TOK_COMMA FORMER_TOK_INT ')' {
      $$.i = int32_t((uint32_t($3.i) & 0xFF) | ((uint32_t($5.i) & 0xFF) << 8) | ((uint32_t($7.i) & 0xFF) << 16));
    }
  ;

/* Single-item arguments come first, so that they win over the expression rule. */
arg
  : number { $$.v = $1.v; }
  | FORMER_TOK_COLOUR { $$.v = MakeFormerNumber(double(uint32_t($1.i))); }
  | rgb { $$.v = MakeFormerNumber(double(uint32_t($1.i))); }
  | data { $$.v = $1.v; }
  | FORMER_TOK_IDENT { if (!P->AssignedVariable($1.i, &$$.v)) YYERROR; }
  | FORMER_TOK_PARAM { $$.v = MakeFormerInts(FORMER_NODE_PARAM, $1.i, 0); }
  | expr { if (!P->HiddenStatement($1.i, &$$.v)) YYERROR; }
  | FORMER_TOK_STRING { if (!P->TextValue($1.a, $1.b, FORMER_NODE_STRING, &$$.v)) YYERROR; }
  ;

args
  : %empty { $$.i = -1; }
  | args FORMER_TOK_COMMA arg { if (!P->AppendArg($1.i, $3.v)) YYERROR; $$.i = $1.i; }
  | arg { $$.i = P->NewList($1.v); }
  ;

number
  : FORMER_TOK_INT { $$.v = MakeFormerNumber(double($1.i)); }
  | FORMER_TOK_REAL { $$.v = MakeFormerNumber($1.d); }
  ;

data
  : FORMER_TOK_PREFIX data { $$.v = $2.v; if (!P->Prefix($1.i, &$$.v)) YYERROR; }
  | FORMER_TOK_BAR { $$.v = MakeFormerInts(FORMER_NODE_BAR, $1.i, 0); }
  | FORMER_TOK_TIME { $$.v = MakeFormerInts(FORMER_NODE_TIME, $1.i, 0); }
  | FORMER_TOK_INDEX { $$.v = MakeFormerInts(FORMER_NODE_INDEX, 0, 0); }
  | FORMER_TOK_CAPITAL { $$.v = MakeFormerInts(FORMER_NODE_FINANCE, 7, 0); }
  | FORMER_TOK_HQFIELD { $$.v = MakeFormerInts(FORMER_NODE_REAL_HQ, $1.i, 0); }
  | FORMER_TOK_REAL_HQ '(' FORMER_TOK_INT ')' {
      if (!P->RangeCheck($3.i, 0, 29, "REAL_HQ参数超出范围")) YYERROR;
      $$.v = MakeFormerInts(FORMER_NODE_REAL_HQ, $3.i, 0);
    }
  | FORMER_TOK_FINANCE '(' FORMER_TOK_INT ')' {
      if (!P->RangeCheck($3.i, 0, 41, "FINANCE参数超出范围")) YYERROR;
      $$.v = MakeFormerInts(FORMER_NODE_FINANCE, $3.i, 0);
    }
  | FORMER_TOK_COMPOSITE '(' FORMER_TOK_STRING ')' {
      if (!P->TextValue($3.a, $3.b, FORMER_NODE_COMPOSITE, &$$.v)) YYERROR;
    }
  ;

cmp
  : FORMER_TOK_EQ { $$.i = FORMER_OP_EQ; }
  | FORMER_TOK_GT { $$.i = FORMER_OP_GT; }
  | FORMER_TOK_GE { $$.i = FORMER_OP_GE; }
  | FORMER_TOK_LT { $$.i = FORMER_OP_LT; }
  | FORMER_TOK_LE { $$.i = FORMER_OP_LE; }
  ;

expr
  : expr FORMER_TOK_AND expr { if (!P->Operator(FORMER_OP_AND, $1.i, $3.i, &$$.i)) YYERROR; }
  | expr FORMER_TOK_OR expr { if (!P->Operator(FORMER_OP_OR, $1.i, $3.i, &$$.i)) YYERROR; }
  | expr cmp expr %prec FORMER_TOK_EQ { if (!P->Operator(int16_t($2.i), $1.i, $3.i, &$$.i)) YYERROR; }
  | expr '+' expr { if (!P->Operator(FORMER_OP_ADD, $1.i, $3.i, &$$.i)) YYERROR; }
  | expr '-' expr { if (!P->Operator(FORMER_OP_SUB, $1.i, $3.i, &$$.i)) YYERROR; }
  | expr '*' expr { if (!P->Operator(FORMER_OP_MUL, $1.i, $3.i, &$$.i)) YYERROR; }
  | expr '/' expr { if (!P->Operator(FORMER_OP_DIV, $1.i, $3.i, &$$.i)) YYERROR; }
  | '(' expr ')' { $$.i = $2.i; }
  | '(' expr error { $$.i = $2.i; P->Error("缺少')'"); yyerrok; }
  | '-' expr %prec UMINUS { if (!P->Operator(FORMER_NODE_NEG, $2.i, -1, &$$.i)) YYERROR; }
  | FORMER_TOK_NOT expr { if (!P->Operator(FORMER_NODE_NOT, $2.i, -1, &$$.i)) YYERROR; }
  | number { if (!P->Leaf($1.v, &$$.i)) YYERROR; }
  | FORMER_TOK_IDENT {
      ST_FormerValue v;
      if (!P->AssignedVariable($1.i, &v) || !P->Leaf(v, &$$.i)) YYERROR;
    }
  | data { if (!P->Leaf($1.v, &$$.i)) YYERROR; }
  | FORMER_TOK_PARAM { if (!P->Leaf(MakeFormerInts(FORMER_NODE_PARAM, $1.i, 0), &$$.i)) YYERROR; }
  | FORMER_TOK_FUNC '(' args ')' { if (!P->Call($1.i, $3.i, &$$.i)) YYERROR; }
  | FORMER_TOK_FUNC '(' args error {
      if (!P->Call($1.i, $3.i, &$$.i)) YYERROR;
      P->Error("缺少')'");
      yyerrok;
    }
  | FORMER_TOK_BADFUNC { P->ErrorCounted(); YYERROR; }
  ;

%%
