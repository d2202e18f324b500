SELECT /*PRG #1597*/ DISTINCT t.* FROM (SELECT O.DESCRICAO "Descrição", O.CODIGO_OBJETO_CUSTO "Objeto de Custo" FROM DUDEV_GER.OBJETO_CUSTO O, DUDEV_GER.OBJETO_CUSTO_FUNCIONARIO OF1, DUDEV_RH.FUNCIONARIO F WHERE O.CODIGO_OBJETO_CUSTO = OF1.CODIGO_OBJETO_CUSTO AND OF1.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO
   AND F.UserName = :username 
   AND O.Descricao like :wordsearch 
   and O.Ativo = 1 
UNION ALL
SELECT O.DESCRICAO, O.CODIGO_OBJETO_CUSTO FROM DUDEV_GER.OBJETO_CUSTO O, DUDEV_RH.FUNCIONARIO F WHERE O.CODIGO_OBJETO_CUSTO = F.CODIGO_OBJETO_CUSTO
   AND F.UserName = :username 
   AND O.Descricao like :wordsearch 
   and O.Ativo = 1 ) t
   where exists (select 1 from dudev_fis.conta_contabil_objeto_custo co 
                  where co.codigo_objeto_custo = t."Objeto de Custo"
                  and co.codigo_conta_contabil = :codigo_conta_contabil) 